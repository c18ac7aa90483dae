#!/usr/bin/env bash
# Two instances of the real program log in to a real relay service, as a couple's two computers
# would, and are checked from outside their processes through the relay's log:
#   1. a private Secret Service (gnome-keyring on the session bus of tests/shell/with_display.sh,
#      in a throw-away home), a relay on a free loopback port with a fresh data directory;
#   2. devices "qa-a" and "qa-b" provisioned for that relay, each profile's settings pointing there;
#   3. both programs started: each device's login shows in the relay's log, and a few seconds later
#      both are still running and neither has logged out;
#   4. the quit accelerator on each panel ends each program with status 0, and the relay logs both
#      logouts.
# Usage: relay_login_test.sh NOOKLING NOOKLING_RELAY
# Set NOOKLING_E2E_SCREENSHOT to a file name to keep a screenshot of the screen while both run,
# NOOKLING_E2E_WAIT_LIMIT to change how many seconds any one condition may take (default 60).
set -euo pipefail

NOOKLING=$1
RELAY=$2
WAIT_LIMIT=${NOOKLING_E2E_WAIT_LIMIT:-60}   # seconds any one condition may take to come true
# shellcheck source=tests/e2e/checks.sh
source "$(dirname "$0")/checks.sh"
STAY_SECONDS=5  # how long both connections must survive untouched
PROFILES=(qa-a qa-b)

# shellcheck source=tests/e2e/relay_world.sh
source "$(dirname "$0")/relay_world.sh"

require_tools xdotool xwininfo xprop

WORK=$(mktemp -d)
declare -A APP_PID=()
cleanup() {
  local pid
  for pid in "${APP_PID[@]}"; do stop_process "$pid"; done
  stop_relay_world
  remove_folder "$WORK"
}
trap cleanup EXIT

# ---- The keyring, the relay, devices and settings for both profiles.
start_relay_world "$RELAY" "$WORK" "${PROFILES[@]}" || { show_world_logs; exit 1; }

# ---- Both programs, side by side.
for profile in "${PROFILES[@]}"; do
  "$NOOKLING" --profile "$profile" >"$WORK/$profile.log" 2>&1 &
  APP_PID[$profile]=$!
done

logged_in() { grep -q "login device=$1\$" "$RELAY_LOG"; }
logged_out() { grep -q "logout device=$1\$" "$RELAY_LOG"; }
alive() { kill -0 "$1" 2>/dev/null; }
finished() { ! alive "$1"; }

for profile in "${PROFILES[@]}"; do
  wait_for "$profile to log in" logged_in "${DEVICE[$profile]}" || true
  check "$profile logged in to the relay" "yes" "$(logged_in "${DEVICE[$profile]}" && echo yes || echo no)"
done
# Without both logins nothing further can be observed.
[ "$failed" -eq 0 ] || { echo "$passed passed, $failed failed"; show_world_logs; exit 1; }

sleep "$STAY_SECONDS"
for profile in "${PROFILES[@]}"; do
  check "$profile still running" "yes" "$(alive "${APP_PID[$profile]}" && echo yes || echo no)"
  check "$profile still connected" "no" "$(logged_out "${DEVICE[$profile]}" && echo yes || echo no)"
  check "$profile logged in once" "1" "$(grep -c "login device=${DEVICE[$profile]}\$" "$RELAY_LOG")"
done
check "no refusals" "0" "$(grep -c "refused" "$RELAY_LOG" || true)"
if [ -n "${NOOKLING_E2E_SCREENSHOT:-}" ]; then
  import -window root "$NOOKLING_E2E_SCREENSHOT" || true
fi

# ---- Quit each program with the accelerator of its panel.
for profile in "${PROFILES[@]}"; do
  pid=${APP_PID[$profile]}
  panel=$(window_of panel "$pid")
  check "$profile has its panel window" "yes" "$([ -n "$panel" ] && echo yes || echo no)"
  [ -n "$panel" ] || continue
  xdotool windowfocus --sync "$panel" || true
  xdotool key --clearmodifiers ctrl+q
  wait_for "$profile to end after quit" finished "$pid" || true
  status=0
  if alive "$pid"; then status=running; else wait "$pid" || status=$?; fi
  unset "APP_PID[$profile]"
  [ "$status" == running ] && stop_process "$pid"
  check "$profile exit status after quit" "0" "$status"
  wait_for "$profile to log out" logged_out "${DEVICE[$profile]}" || true
  check "$profile logged out of the relay" "yes" "$(logged_out "${DEVICE[$profile]}" && echo yes || echo no)"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || { show_world_logs; exit 1; }
