#!/usr/bin/env bash
# A window destroyed from outside (xdotool windowclose destroys one X window, as a tool that
# kills windows does) is made again, and nothing touches the dead one:
#   1. the panel destroyed: starting the profile again ("show the panel") shows a new panel;
#   2. the pet destroyed: a new pet shows, the same size, where the old one stood;
#   3. the program lives on, quits with Ctrl+Q and status 0, and GTK never complained.
# Usage: window_gone_test.sh NOOKLING
set -euo pipefail

NOOKLING=$1
export WAIT_LIMIT=60  # seconds any one condition may take to come true
# shellcheck source=tests/e2e/checks.sh
source "$(dirname "$0")/checks.sh"
require_tools xdotool xwininfo xprop
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no display (run through tests/shell/with_display.sh)"; exit 1; }

WORK=$(mktemp -d)
APP_PID=""
cleanup() {
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

PROFILE=qa-a
mkdir -p "$WORK/home" "$WORK/data/com.nookling.app/$PROFILE" "$WORK/cache" "$WORK/config"
mkdir -p -m 700 "$WORK/run"
echo '{"server":"http://127.0.0.1:9","hidden":false,"opacity":1.0,"interactive":true}' \
  >"$WORK/data/com.nookling.app/$PROFILE/settings.json"
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config" \
  XDG_RUNTIME_DIR="$WORK/run" NO_AT_BRIDGE=1
"$NOOKLING" --profile "$PROFILE" >"$WORK/output.log" 2>&1 &
APP_PID=$!

alive() { kill -0 "$APP_PID" 2>/dev/null; }
finished() { ! alive; }
shown_window() {  # shown_window ROLE: the viewable window with that role, or nothing
  local id; id=$(window_of "$1" "$APP_PID")
  [ -n "$id" ] && [ "$(xwininfo -id "$id" | sed -n 's/^  Map State: //p')" == "IsViewable" ] && echo "$id"
}
is_shown() { [ -n "$(shown_window "$1")" ]; }
other_than() { local id; id=$(shown_window "$1"); [ -n "$id" ] && [ "$id" != "$2" ]; }
place() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                   /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x "," y " " w "x" h}'; }

wait_for "the pet to be shown" is_shown pet
wait_for "the panel to be shown" is_shown panel
[ "$failed" -eq 0 ] || { cat "$WORK/output.log"; exit 1; }

# ---- 1. The panel destroyed, then shown again by a second start of the profile.
panel=$(shown_window panel)
xdotool windowclose "$panel"
wait_for "the panel to be made again" window_of panel "$APP_PID" >/dev/null || true
"$NOOKLING" --profile "$PROFILE" >"$WORK/again.log" 2>&1 || true
wait_for "a new panel to be shown" other_than panel "$panel" || true
check "a new panel is shown" "yes" "$(other_than panel "$panel" && echo yes || echo no)"

# ---- 2. The pet destroyed: a new one where it stood.
pet=$(shown_window pet)
xdotool windowmove --sync "$pet" 300 200
stood=$(place "$pet")
xdotool windowclose "$pet"
wait_for "a new pet to be shown" other_than pet "$pet" || true
check "a new pet is shown" "yes" "$(other_than pet "$pet" && echo yes || echo no)"
new_pet=$(shown_window pet)
check "the new pet stands where the old one stood" "$stood" "$([ -n "$new_pet" ] && place "$new_pet")"

# ---- 3. Alive, quits cleanly, no complaints from GTK.
check "the program lives on" "yes" "$(alive && echo yes || echo no)"
xdotool windowfocus --sync "$(shown_window panel)"
xdotool key --clearmodifiers ctrl+q
wait_for "the program to end after Ctrl+Q" finished || kill "$APP_PID" 2>/dev/null || true
status=0; wait "$APP_PID" || status=$?
APP_PID=""
check "exit status after quit" "0" "$status"
check "no GTK criticals or warnings" "" \
  "$(grep -E "CRITICAL|-WARNING" "$WORK/output.log" || true)"
check "each destroyed window was noticed" "2" "$(grep -c "destroyed from outside" "$WORK/output.log" || true)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || { cat "$WORK/output.log"; exit 1; }
