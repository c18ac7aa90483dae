#!/usr/bin/env bash
# Runs one WebDriver end-to-end script (tests/e2e/*.test.mjs, or a benchmark) in a private world
# of its own (relay_world.sh: keyring, relay on a free port, devices qa-a and qa-b), on the
# display and session bus of tests/shell/with_display.sh. The script starts the instances itself
# under WebKitWebDriver (tests/e2e/webdriver/) and learns the world from these variables:
#   NOOKLING, NOOKLING_SERVER, NOOKLING_RELAY_LOG, NOOKLING_DEVICE_QA_A, NOOKLING_DEVICE_QA_B,
#   NOOKLING_E2E_WORK (a folder for its own files, removed afterwards), and, for a script that
#   restarts the relay: NOOKLING_RELAY, NOOKLING_RELAY_DATA, NOOKLING_RELAY_PID.
# Usage: webdriver_test.sh NOOKLING NOOKLING_RELAY SCRIPT [ARGS...]
# Set NOOKLING_E2E_SHOTS to a folder to keep the screenshots the script takes.
set -euo pipefail

NOOKLING=$1
RELAY=$2
SCRIPT=$3
shift 3
HERE=$(dirname "$0")
# shellcheck source=tests/e2e/checks.sh
source "$HERE/checks.sh"
# shellcheck source=tests/e2e/relay_world.sh
source "$HERE/relay_world.sh"

for tool in node WebKitWebDriver xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

WORK=$(mktemp -d)
cleanup() {
  stop_relay_world
  remove_folder "$WORK"
}
trap cleanup EXIT

start_relay_world "$RELAY" "$WORK" qa-a qa-b || { show_world_logs; exit 1; }
[ "$failed" -eq 0 ] || { show_world_logs; exit 1; }

mkdir -p "$WORK/script"
status=0
NOOKLING="$NOOKLING" NOOKLING_SERVER="$SERVER" NOOKLING_RELAY_LOG="$RELAY_LOG" \
  NOOKLING_DEVICE_QA_A="${DEVICE[qa-a]}" NOOKLING_DEVICE_QA_B="${DEVICE[qa-b]}" NOOKLING_E2E_WORK="$WORK/script" \
  NOOKLING_RELAY="$RELAY" NOOKLING_RELAY_DATA="$RELAY_DATA" NOOKLING_RELAY_PID="$RELAY_PID" \
  node "$SCRIPT" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  show_world_logs
  # The drivers' logs carry what the programs wrote, a crash at start included.
  for log in "$WORK"/script/*.log; do
    [ -e "$log" ] && { echo "---- script/$(basename "$log")"; grep -v "Failed to set fd limit" "$log" || true; }
  done
  # And each profile's coded events (network, transport, login troubles).
  for log in "$XDG_DATA_HOME"/com.nookling.app/*/diagnostics.json; do
    [ -e "$log" ] && { echo "---- $(basename "$(dirname "$log")")/diagnostics.json"; cat "$log"; echo; }
  done
fi
exit "$status"
