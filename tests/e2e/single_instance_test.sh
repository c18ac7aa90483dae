#!/usr/bin/env bash
# One process per profile, checked from outside as a desktop would see it:
#   1. "qa-a" and "qa-b" run side by side against a relay of their own (relay_world.sh) and log in;
#   2. qa-a's panel is closed (hidden); "nookling --profile qa-a" started again ends with status 0
#      and opens no window, and the running qa-a shows its panel;
#   3. a few seconds later: each device logged in exactly once and never out, both first
#      processes run, and qa-a's diagnostics log holds one start.
# Usage: single_instance_test.sh NOOKLING NOOKLING_RELAY SEND_CLOSE_REQUEST
set -euo pipefail

NOOKLING=$1
RELAY=$2
SEND_CLOSE=$3
WAIT_LIMIT=${NOOKLING_E2E_WAIT_LIMIT:-60}   # seconds any one condition may take to come true
# shellcheck source=tests/e2e/checks.sh
source "$(dirname "$0")/checks.sh"
STAY_SECONDS=5  # how long both connections must then survive untouched
PROFILES=(qa-a qa-b)

# shellcheck source=tests/e2e/relay_world.sh
source "$(dirname "$0")/relay_world.sh"

require_tools xdotool xwininfo xprop

WORK=$(mktemp -d)
declare -A APP_PID=()
SECOND_PID=""
cleanup() {
  local pid
  for pid in "${APP_PID[@]}" "$SECOND_PID"; do stop_process "$pid"; done
  stop_relay_world
  remove_folder "$WORK"
}
trap cleanup EXIT

start_relay_world "$RELAY" "$WORK" "${PROFILES[@]}" || { show_world_logs; exit 1; }

for profile in "${PROFILES[@]}"; do
  "$NOOKLING" --profile "$profile" >"$WORK/$profile.log" 2>&1 &
  APP_PID[$profile]=$!
done

logins() { grep -c "login device=$1\$" "$RELAY_LOG" || true; }
logged_in() { [ "$(logins "$1")" -ge 1 ]; }
logged_out() { grep -q "logout device=$1\$" "$RELAY_LOG"; }
alive() { kill -0 "$1" 2>/dev/null; }
finished() { ! alive "$1"; }
map_state() { xwininfo -id "$1" | sed -n 's/^  Map State: //p'; }
panel_of() { window_of panel "${APP_PID[$1]}"; }
panel_state() { map_state "$(panel_of "$1")"; }
panel_is() { [ "$(panel_state "$1")" == "$2" ]; }

for profile in "${PROFILES[@]}"; do
  wait_for "$profile to log in" logged_in "${DEVICE[$profile]}" || true
  check "$profile logged in to the relay" "yes" "$(logged_in "${DEVICE[$profile]}" && echo yes || echo no)"
  wait_for "$profile's panel" panel_is "$profile" IsViewable || true
done
[ "$failed" -eq 0 ] || { echo "$passed passed, $failed failed"; show_world_logs; exit 1; }

# ---- qa-a's panel closed, then qa-a launched again.
"$SEND_CLOSE" "$(panel_of qa-a)"
wait_for "qa-a's panel to hide" panel_is qa-a IsUnMapped || true
check "qa-a's panel hidden" "IsUnMapped" "$(panel_state qa-a)"

"$NOOKLING" --profile qa-a >"$WORK/qa-a-again.log" 2>&1 &
SECOND_PID=$!
wait_for "the second qa-a to end" finished "$SECOND_PID" || true
status=0
if alive "$SECOND_PID"; then status=running; else wait "$SECOND_PID" || status=$?; fi
SECOND_PID=""
check "the second qa-a ends with status 0" "0" "$status"
check "the second qa-a writes nothing" "" "$(cat "$WORK/qa-a-again.log")"
wait_for "qa-a's panel to be shown again" panel_is qa-a IsViewable || true
check "the running qa-a shows its panel" "IsViewable" "$(panel_state qa-a)"
check "qa-b's panel untouched" "IsViewable" "$(panel_state qa-b)"
check "only the two first processes have windows" "2" \
  "$(for id in $(xwininfo -root -children | awk '/^     0x/ {print $1}'); do
       xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q '"panel"' && xprop -id "$id" _NET_WM_PID; done | sort -u | wc -l)"

# ---- Nothing fights: one login per device, both stay connected.
sleep "$STAY_SECONDS"
for profile in "${PROFILES[@]}"; do
  check "$profile still running" "yes" "$(alive "${APP_PID[$profile]}" && echo yes || echo no)"
  check "$profile logged in once" "1" "$(logins "${DEVICE[$profile]}")"
  check "$profile never logged out" "no" "$(logged_out "${DEVICE[$profile]}" && echo yes || echo no)"
done
check "qa-a recorded one start" "1" \
  "$(grep -o '"APP_START"' "$XDG_DATA_HOME/com.nookling.app/qa-a/diagnostics.json" | wc -l)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || { show_world_logs; exit 1; }
