#!/usr/bin/env bash
# The installed program, started as its desktop entry starts it (Exec= looked up on the PATH), on
# the display given by DISPLAY with the session bus of tests/shell/with_display.sh:
#   - the icon the desktop entry names is in the hicolor theme at every size;
#   - with the device record in a Secret Service of its own and settings naming the relay, its
#     session page (the embedded web application) logs in to the installed relay: the relay's log
#     shows the device's login once more;
#   - its panel is shown, carries the program's icon, and its window class is the entry's
#     StartupWMClass.
# Usage: installed_program_check.sh WORK SERVER ENTRY RECORD_FILE DEVICE_ID RELAY_LOG
set -euo pipefail

WORK=$1
SERVER=$2
ENTRY=$3
RECORD=$4
DEVICE_ID=$5
RELAY_LOG=$6
HERE=$(cd "$(dirname "$0")" && pwd)
DESKTOP=/usr/share/applications/com.nookling.app.desktop
PROFILE=default
# shellcheck source=tests/e2e/checks.sh
source "$HERE/../e2e/checks.sh"
# shellcheck source=tests/e2e/relay_world.sh
source "$HERE/../e2e/relay_world.sh"

icon=$(sed -n 's/^Icon=//p' "$DESKTOP")
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256 512x512; do
  file=/usr/share/icons/hicolor/$size/apps/$icon.png
  check "icon $icon at $size" "PNG image data, ${size/x/ x }" "$(file -b "$file" | cut -d, -f1-2)"
done
check "scalable icon $icon" "yes" "$([ -s "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] && echo yes || echo no)"

app=$WORK/app
export HOME="$app/home" XDG_DATA_HOME="$app/data" XDG_CACHE_HOME="$app/cache" XDG_CONFIG_HOME="$app/config" \
  XDG_RUNTIME_DIR="$app/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME/com.nookling.app/$PROFILE" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf "throw-away" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$app/keyring.log" 2>&1 &
keyring_pid=$!
pid=""
trap 'stop_process "$pid"; stop_process "$keyring_pid"' EXIT
wait_for "the Secret Service" secret_service_up || exit 1
printf '%s' "$(cat "$RECORD")" | secret-tool store --label="Nookling device" service "$ENTRY" user device
printf '{"server":"%s","hidden":false,"opacity":1.0,"interactive":true}' "$SERVER" \
  >"$XDG_DATA_HOME/com.nookling.app/$PROFILE/settings.json"

program=$(command -v "$(sed -n 's/^Exec=//p' "$DESKTOP")")
check "desktop entry starts /usr/bin/nookling" "/usr/bin/nookling" "$program"
"$program" >"$app/output.log" 2>&1 &
pid=$!

logins() { grep -c "login device=$DEVICE_ID\$" "$RELAY_LOG" || true; }
before=$(logins)
logged_in() { [ "$(logins)" -gt "$before" ]; }
panel() { window_of panel "$pid"; }
viewable() { local id; id=$(panel); [ -n "$id" ] && [ "$(xwininfo -id "$id" | sed -n 's/^  Map State: //p')" == "IsViewable" ]; }
wait_for "the program to log in to the relay" logged_in || true
wait_for "the panel window" viewable || true
check "program logged in to the installed relay" "yes" "$(logged_in && echo yes || echo no)"
check "panel shown" "yes" "$(viewable && echo yes || echo no)"
# Without a window manager GTK hands the icon over as the window's icon pixmap.
check "panel carries the program's icon" "yes" \
  "$(viewable && xprop -id "$(panel)" WM_HINTS | grep -q 'bitmap id # to use for icon' && echo yes || echo no)"
check "panel's window class matches the desktop entry" "yes" \
  "$(viewable && xprop -id "$(panel)" WM_CLASS | grep -q "\"$(sed -n 's/^StartupWMClass=//p' "$DESKTOP")\"" && echo yes || echo no)"
check "program still running" "yes" "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"

echo "program: $passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then echo "---- program output"; cat "$app/output.log"; exit 1; fi
