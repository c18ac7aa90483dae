#!/usr/bin/env bash
# Renders the application icon from its vector drawings: icon.svg for 48 pixels and up,
# icon-small.svg (larger face, fewer details) for 16 to 32 pixels. Writes icon.png (512 pixels,
# embedded in the program as its window and tray icon), icon.ico and the hicolor theme sizes under
# hicolor/ that the packages install. Run it after changing a drawing and commit what it writes.
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and optipng.
set -euo pipefail
cd "$(dirname "$0")"

APP_ID=com.nookling.app
THEME_SIZES=(16 24 32 48 64 128 256 512)
ICO_SIZES=(16 24 32 48 64 256)

for tool in rsvg-convert convert optipng; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

drawing_for() { if [ "$1" -le 32 ]; then echo icon-small.svg; else echo icon.svg; fi; }

render() {  # render SIZE OUTPUT
  rsvg-convert --width "$1" --height "$1" "$(drawing_for "$1")" --output "$2"
  optipng -quiet -o5 -strip all "$2"
}

for size in "${THEME_SIZES[@]}"; do
  dir="hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  render "$size" "$dir/$APP_ID.png"
done
cp "hicolor/512x512/apps/$APP_ID.png" icon.png

ico_parts=()
for size in "${ICO_SIZES[@]}"; do ico_parts+=("hicolor/${size}x${size}/apps/$APP_ID.png"); done
convert "${ico_parts[@]}" icon.ico
echo "rendered icon.png, icon.ico and ${#THEME_SIZES[@]} hicolor sizes"
