#!/usr/bin/env bash
# Checks the pet window's mouse pass-through from outside the process, on the display given by
# DISPLAY (tests/shell/with_display.sh makes one, with a session bus). Pass-through is the pet's
# X input shape: empty lets every click fall through to what lies below, the whole window takes them.
#   1. settings with "interactive" false: the input shape is empty while the bounding shape is the
#      whole window, and the pointer over the pet lands below it; the application menu's
#      Ctrl+Shift+I in the panel gives the pet its input back and rewrites the settings with
#      "interactive" true, a second press undoes both; the process lives on and Ctrl+Q ends it
#      with status 0;
#   2. settings with "interactive" true, and 3. no settings file: the input shape is the whole window.
# Usage: pet_passthrough_test.sh NOOKLING WINDOW_SHAPE
set -euo pipefail

NOOKLING=$1
SHAPE=$2
export WAIT_LIMIT=60  # seconds any one condition may take to come true

for tool in xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done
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

source "$(dirname "$0")/checks.sh"

PROFILE=qa-a
SERVER=http://127.0.0.1:4318
FULL="0,0 240x250"  # the pet's whole area as one rectangle, in window coordinates

settings_file() { echo "$WORK/$1/data/com.nookling.app/$PROFILE/settings.json"; }
settings_text() {  # settings_text INTERACTIVE: the file as the program writes it
  echo "{\"server\":\"$SERVER\",\"hidden\":false,\"opacity\":1.0,\"interactive\":$1}"
}

# start_app NAME [INTERACTIVE]: runs the program with a home and data directory of its own under
# $WORK/NAME, with settings that show the pet and set "interactive" when given, else none.
start_app() {
  local home="$WORK/$1"
  mkdir -p "$home/home" "$home/data/com.nookling.app/$PROFILE" "$home/cache"
  mkdir -p -m 700 "$home/run"
  if [ -n "${2:-}" ]; then settings_text "$2" >"$(settings_file "$1")"; fi
  HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/run" NO_AT_BRIDGE=1 "$NOOKLING" --profile "$PROFILE" >"$home/output.log" 2>&1 &
  APP_PID=$!
}

# stop_app: ends the running program with the quit accelerator in its panel; its status goes to
# `status`. A program that does not end is killed, which the caller's status check reports.
stop_app() {
  xdotool windowfocus --sync "$(window_of panel "$APP_PID")"
  xdotool key --clearmodifiers ctrl+q
  wait_for "the process to end after quit" finished || kill "$APP_PID" 2>/dev/null || true
  status=0; wait "$APP_PID" || status=$?
  APP_PID=""
}

alive() { kill -0 "$APP_PID" 2>/dev/null; }
finished() { ! alive; }
is_viewable() {
  local id; id=$(window_of "$1" "$APP_PID")
  [ -n "$id" ] && [ "$(xwininfo -id "$id" | sed -n 's/^  Map State: //p')" == "IsViewable" ]
}
# The pet is mapped last in setup, after its pass-through is set: once it shows, the start state is final.
wait_started() {
  wait_for "the pet to be shown" is_viewable pet
  wait_for "the panel to be shown" is_viewable panel
}
input_shape_is() { [ "$("$SHAPE" "$1" input)" == "$2" ]; }
file_is() { [ "$(cat "$1" 2>/dev/null)" == "$2" ]; }

# press_interact WHICH PET SETTINGS INPUT_SHAPE POINTER INTERACTIVE: Ctrl+Shift+I in the panel, then
# the pet's shapes, where the pointer lands over it, and the settings file it leaves.
press_interact() {
  local after="after the $1 Ctrl+Shift+I" pet=$2 file=$3
  xdotool windowfocus --sync "$(window_of panel "$APP_PID")"
  xdotool key --clearmodifiers ctrl+shift+i
  wait_for "the input shape to become '$4'" input_shape_is "$pet" "$4" || true
  check "input shape $after" "$4" "$("$SHAPE" "$pet" input)"
  check "bounding shape $after" "$FULL" "$("$SHAPE" "$pet" bounding)"
  check "pointer over the pet $after" "$5" "$("$SHAPE" "$pet" pointer)"
  wait_for "settings with interactive $6" file_is "$file" "$(settings_text "$6")" || true
  check "settings $after" "$(settings_text "$6")" "$(cat "$file" 2>/dev/null)"
}

# ---- Run 1: pass-through from the settings, toggled twice from the panel.
start_app passthrough false
wait_started
pet=$(window_of pet "$APP_PID")
check "pet size" "240x250" "$(xwininfo -id "$pet" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h}')"
check "input shape with interactive false" "empty" "$("$SHAPE" "$pet" input)"
check "bounding shape with interactive false" "$FULL" "$("$SHAPE" "$pet" bounding)"
check "pointer over the pet with interactive false" "through" "$("$SHAPE" "$pet" pointer)"
check "settings untouched by start" "$(settings_text false)" "$(cat "$(settings_file passthrough)")"
press_interact first "$pet" "$(settings_file passthrough)" "$FULL" window true
press_interact second "$pet" "$(settings_file passthrough)" empty through false
check "process alive after the toggles" "alive" "$(alive && echo alive || echo ended)"
stop_app
check "exit status after quit" "0" "$status"

# ---- Runs 2 and 3: the pet takes the mouse with interactive true, and without a settings file.
for run in "interactive true:true" "no settings file:"; do
  name=${run%%:*}
  start_app "run-${name// /-}" "${run#*:}"
  wait_started
  pet=$(window_of pet "$APP_PID")
  check "input shape with $name" "$FULL" "$("$SHAPE" "$pet" input)"
  check "bounding shape with $name" "$FULL" "$("$SHAPE" "$pet" bounding)"
  check "pointer over the pet with $name" "window" "$("$SHAPE" "$pet" pointer)"
  stop_app
  check "exit status after quit with $name" "0" "$status"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
