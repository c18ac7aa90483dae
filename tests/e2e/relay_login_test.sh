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

for tool in xdotool xwininfo xprop gnome-keyring-daemon dbus-send; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done
[ -n "${DISPLAY:-}" ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] \
  || { echo "FAIL: no display or session bus (run through tests/shell/with_display.sh)"; exit 1; }

WORK=$(mktemp -d)
declare -A APP_PID=()
RELAY_PID=""
KEYRING_PID=""
stop() {  # stop PID: ends one process this script started, and reaps it
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  local pid
  for pid in "${APP_PID[@]}"; do stop "$pid"; done
  stop "$RELAY_PID"
  stop "$KEYRING_PID"
  # A page's web process may still be writing its shader cache just after the program ends.
  local try
  for try in 1 2 3 4 5; do rm -rf "$WORK" 2>/dev/null && return 0; sleep 0.5; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# On failure the logs say what happened; they go away with $WORK.
show_logs() {
  local log
  for log in "$WORK"/*.log; do echo "---- $(basename "$log")"; grep -v "Failed to set fd limit" "$log" || true; done
}

# ---- A Secret Service of its own: everything the keyring and the programs write stays in $WORK.
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" \
  XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The daemon creates the login keyring (the default collection) only for a non-empty password.
printf "throw-away" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$WORK/keyring.log" 2>&1 &
KEYRING_PID=$!
secret_service_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true"
}
wait_for "the Secret Service" secret_service_up || { show_logs; exit 1; }

# ---- The relay on a free port; its log line names the port.
"$RELAY" serve --data "$WORK/relay-data" --address 127.0.0.1 --port 0 2>"$WORK/relay.log" &
RELAY_PID=$!
relay_port() { sed -n 's|.*listening on ws://127\.0\.0\.1:\([0-9]*\)/ws$|\1|p' "$WORK/relay.log" | head -n1; }
wait_for "the relay to listen" grep -q "listening on" "$WORK/relay.log" || { show_logs; exit 1; }
SERVER="http://127.0.0.1:$(relay_port)"
echo "relay listening for $SERVER"

# ---- Devices and settings for both profiles.
declare -A DEVICE=()
for profile in "${PROFILES[@]}"; do
  out=$("$RELAY" provision --data "$WORK/relay-data" --profile "$profile" --server "$SERVER" 2>>"$WORK/provision.log") || true
  DEVICE[$profile]=$(echo "$out" | sed -n "s/^device \([0-9a-f-]*\) provisioned for profile $profile at .*/\1/p")
  check "$profile provisioned" "yes" "$([ -n "${DEVICE[$profile]}" ] && echo yes || echo no)"
  mkdir -p "$XDG_DATA_HOME/com.nookling.app/$profile"
  printf '{"server":"%s","hidden":false,"opacity":1.0,"interactive":true}' "$SERVER" \
    >"$XDG_DATA_HOME/com.nookling.app/$profile/settings.json"
done

# ---- Both programs, side by side.
for profile in "${PROFILES[@]}"; do
  "$NOOKLING" --profile "$profile" >"$WORK/$profile.log" 2>&1 &
  APP_PID[$profile]=$!
done

logged_in() { grep -q "login device=$1\$" "$WORK/relay.log"; }
logged_out() { grep -q "logout device=$1\$" "$WORK/relay.log"; }
alive() { kill -0 "$1" 2>/dev/null; }
finished() { ! alive "$1"; }

for profile in "${PROFILES[@]}"; do
  wait_for "$profile to log in" logged_in "${DEVICE[$profile]}" || true
  check "$profile logged in to the relay" "yes" "$(logged_in "${DEVICE[$profile]}" && echo yes || echo no)"
done
# Without both logins nothing further can be observed.
[ "$failed" -eq 0 ] || { echo "$passed passed, $failed failed"; show_logs; exit 1; }

sleep "$STAY_SECONDS"
for profile in "${PROFILES[@]}"; do
  check "$profile still running" "yes" "$(alive "${APP_PID[$profile]}" && echo yes || echo no)"
  check "$profile still connected" "no" "$(logged_out "${DEVICE[$profile]}" && echo yes || echo no)"
  check "$profile logged in once" "1" "$(grep -c "login device=${DEVICE[$profile]}\$" "$WORK/relay.log")"
done
check "no refusals" "0" "$(grep -c "refused" "$WORK/relay.log" || true)"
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
  [ "$status" == running ] && stop "$pid"
  check "$profile exit status after quit" "0" "$status"
  wait_for "$profile to log out" logged_out "${DEVICE[$profile]}" || true
  check "$profile logged out of the relay" "yes" "$(logged_out "${DEVICE[$profile]}" && echo yes || echo no)"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || { show_logs; exit 1; }
