#!/usr/bin/env bash
# Starts the real program on the display given by DISPLAY (tests/shell/with_display.sh makes one,
# with a session bus) and checks it from outside the process, as a user's desktop would see it:
#   1. profile "qa-a", a fresh data directory whose settings hide the pet: the three windows
#      exist with their titles and sizes, only the panel is shown, the pet window has no frame;
#      a close request on the panel hides it and the process lives on; the same on the manager
#      window changes nothing;
#   2. a fresh data directory without settings: setup shows the pet, 240 by 250, placed 270 by
#      310 in from the bottom-right corner of the screen, above other windows and out of the
#      taskbar; the quit accelerator of the application menu ends the process with status 0;
#   3. an unusable data directory (a file in its place): start-up ends with status 101.
# Usage: desktop_start_test.sh NOOKLING SEND_CLOSE_REQUEST
# Set NOOKLING_E2E_SCREENSHOT to a file name to keep a screenshot of the panel from run 1.
set -euo pipefail

NOOKLING=$1
SEND_CLOSE=$2
export WAIT_LIMIT=60  # seconds any one condition may take to come true

for tool in xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no display (run through tests/shell/with_display.sh)"; exit 1; }
SCREEN_W=$(xwininfo -root | awk '/^  Width:/ {print $2}')
SCREEN_H=$(xwininfo -root | awk '/^  Height:/ {print $2}')

WORK=$(mktemp -d)
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

source "$(dirname "$0")/checks.sh"

# start_app NAME: runs the program with a home and data directory of its own under $WORK/NAME.
start_app() {
  local home="$WORK/$1"
  mkdir -p "$home/home" "$home/data" "$home/cache"
  mkdir -p -m 700 "$home/run"
  HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/run" NO_AT_BRIDGE=1 "$NOOKLING" --profile qa-a >"$home/output.log" 2>&1 &
  APP_PID=$!
}

has_window() { [ -n "$(window_of "$1")" ]; }
gone() { ! has_window "$1"; }
map_state() { xwininfo -id "$1" | sed -n 's/^  Map State: //p'; }
is_viewable() { [ "$(map_state "$(window_of "$1")")" == "IsViewable" ]; }
is_hidden() { [ "$(map_state "$(window_of "$1")")" == "IsUnMapped" ]; }
size_of() { xwininfo -id "$1" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h}'; }
position_of() { xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}'; }
alive() { kill -0 "$APP_PID" 2>/dev/null; }
finished() { ! alive; }

wait_windows() {
  for label in manager panel pet; do wait_for "the $label window" has_window "$label"; done
}

# ---- Run 1: the pet stays hidden by its setting; only the panel shows.
mkdir -p "$WORK/first/data/com.nookling.app/qa-a"
echo '{"server":"http://127.0.0.1:4318","hidden":true,"opacity":1,"interactive":true}' \
  >"$WORK/first/data/com.nookling.app/qa-a/settings.json"
start_app first
wait_windows
manager=$(window_of manager); panel=$(window_of panel); pet=$(window_of pet)
check "manager title" "联机管理" "$(xdotool getwindowname "$manager")"
check "panel title" "Nookling" "$(xdotool getwindowname "$panel")"
check "pet title" "桌宠" "$(xdotool getwindowname "$pet")"
check "manager size" "100x100" "$(size_of "$manager")"
check "panel size" "570x770" "$(size_of "$panel")"
check "pet size" "240x250" "$(size_of "$pet")"
# Motif hints: flags 2 (decorations given), decorations 0 (none).
check "pet window has no frame" "0x2, 0x0, 0x0" \
  "$(xprop -id "$pet" _MOTIF_WM_HINTS | sed -n 's/.*= \(0x[0-9a-f]*, 0x[0-9a-f]*, 0x[0-9a-f]*\).*/\1/p')"
wait_for "the panel to be shown" is_viewable panel
if [ -n "${NOOKLING_E2E_SCREENSHOT:-}" ]; then
  sleep 2  # let the page paint; the picture is for a person to look at, nothing checks it
  import -window "$panel" "$NOOKLING_E2E_SCREENSHOT" || true
fi
# A close request runs through the main loop, which starts only once setup is done: after it,
# the start state is final.
"$SEND_CLOSE" "$panel"
wait_for "the panel to hide on close" is_hidden panel
check "panel hidden after close" "IsUnMapped" "$(map_state "$panel")"
check "pet hidden by its setting" "IsUnMapped" "$(map_state "$pet")"
check "manager never shown" "IsUnMapped" "$(map_state "$manager")"
"$SEND_CLOSE" "$manager"
"$SEND_CLOSE" "$pet"
# One more round trip through the main loop so both requests have been handled.
"$SEND_CLOSE" "$panel"
sleep 1
check "process alive after close requests" "alive" "$(alive && echo alive || echo ended)"
check "manager window kept" "yes" "$(has_window manager && echo yes || echo no)"
check "pet window kept" "yes" "$(has_window pet && echo yes || echo no)"
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
APP_PID=""
wait_for "run 1 windows to go" gone pet

# ---- Run 2: a first start shows and places the pet; the quit accelerator ends with 0.
start_app second
wait_windows
pet=$(window_of pet); panel=$(window_of panel)
wait_for "the pet to be shown" is_viewable pet
check "pet size when shown" "240x250" "$(size_of "$pet")"
check "pet placed from the bottom-right corner" "$((SCREEN_W - 270)),$((SCREEN_H - 310))" "$(position_of "$pet")"
pet_state=$(xprop -id "$pet" _NET_WM_STATE)
check "pet above other windows" "yes" "$([[ $pet_state == *_NET_WM_STATE_ABOVE* ]] && echo yes || echo no)"
check "pet out of the taskbar" "yes" "$([[ $pet_state == *_NET_WM_STATE_SKIP_TASKBAR* ]] && echo yes || echo no)"
check "settings not written on start" "no" "$([ -e "$WORK/second/data/com.nookling.app/qa-a/settings.json" ] && echo yes || echo no)"
wait_for "the panel to be shown" is_viewable panel
xdotool windowfocus --sync "$panel"
xdotool key --clearmodifiers ctrl+q
wait_for "the process to end after quit" finished
status=0; wait "$APP_PID" || status=$?
APP_PID=""
check "exit status after quit" "0" "$status"

# ---- Run 3: a file where the data directory should be.
mkdir -p "$WORK/third/data"
echo "not a folder" >"$WORK/third/data/com.nookling.app"
start_app third
wait_for "the failed start to end" finished
status=0; wait "$APP_PID" || status=$?
APP_PID=""
check "exit status of a failed start" "101" "$status"
check "failure names the setup step" "yes" "$(grep -q 'setup' "$WORK/third/output.log" && echo yes || echo no)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
