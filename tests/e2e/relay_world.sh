# A private world for end-to-end runs of two or more instances, sourced by the scripts after
# checks.sh: a Secret Service of its own (gnome-keyring on the session bus that
# tests/shell/with_display.sh made, in a throw-away home), a relay on a free loopback port with a
# fresh data directory, and one provisioned device per profile whose settings point there.
#
#   start_relay_world RELAY WORK PROFILE...  starts the relay program RELAY; sets SERVER,
#                                       RELAY_LOG, RELAY_DATA, RELAY_PID and DEVICE[profile];
#                                       everything the keyring, the
#                                       relay and the programs write stays in WORK
#   stop_relay_world                    ends the relay and the keyring
#   show_world_logs                     prints every log in WORK (for a failure)
#   remove_folder DIR                   removes WORK (or any folder) once the programs are gone
RELAY_PID=""
KEYRING_PID=""
declare -A DEVICE=()

# stop_process PID: ends one process this script started, and reaps it.
stop_process() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# remove_folder DIR: a page's web process may still be writing its shader cache just after the
# program ends.
remove_folder() {
  local try
  for try in 1 2 3 4 5; do rm -rf "$1" 2>/dev/null && return 0; sleep 0.5; done
  rm -rf "$1"
}

show_world_logs() {
  local log
  for log in "$WORLD"/*.log; do echo "---- $(basename "$log")"; grep -v "Failed to set fd limit" "$log" || true; done
}

start_relay_world() {
  local relay=$1
  WORLD=$2; shift 2
  for tool in gnome-keyring-daemon dbus-send; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; return 1; }
  done
  [ -n "${DISPLAY:-}" ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] \
    || { echo "FAIL: no display or session bus (run through tests/shell/with_display.sh)"; return 1; }

  export HOME="$WORLD/home" XDG_DATA_HOME="$WORLD/data" XDG_CACHE_HOME="$WORLD/cache" \
    XDG_CONFIG_HOME="$WORLD/config" XDG_RUNTIME_DIR="$WORLD/run"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # The daemon creates the login keyring (the default collection) only for a non-empty password.
  printf "throw-away" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$WORLD/keyring.log" 2>&1 &
  KEYRING_PID=$!
  wait_for "the Secret Service" secret_service_up || return 1

  # The relay on a free port; its log line names the port. Tests never ask the internet for
  # weather.
  RELAY_LOG="$WORLD/relay.log"
  RELAY_DATA="$WORLD/relay-data"
  "$relay" serve --data "$RELAY_DATA" --address 127.0.0.1 --port 0 --weather-endpoint off 2>"$RELAY_LOG" &
  RELAY_PID=$!
  wait_for "the relay to listen" grep -q "listening on" "$RELAY_LOG" || return 1
  SERVER="http://127.0.0.1:$(sed -n 's|.*listening on ws://127\.0\.0\.1:\([0-9]*\)/ws$|\1|p' "$RELAY_LOG" | head -n1)"
  echo "relay listening for $SERVER"

  local profile out
  for profile in "$@"; do
    out=$("$relay" provision --data "$RELAY_DATA" --profile "$profile" --server "$SERVER" 2>>"$WORLD/provision.log") || true
    DEVICE[$profile]=$(echo "$out" | sed -n "s/^device \([0-9a-f-]*\) provisioned for profile $profile at .*/\1/p")
    check "$profile provisioned" "yes" "$([ -n "${DEVICE[$profile]}" ] && echo yes || echo no)"
    mkdir -p "$XDG_DATA_HOME/com.nookling.app/$profile"
    printf '{"server":"%s","hidden":false,"opacity":1.0,"interactive":true}' "$SERVER" \
      >"$XDG_DATA_HOME/com.nookling.app/$profile/settings.json"
  done
}

secret_service_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true"
}

stop_relay_world() {
  stop_process "$RELAY_PID"; RELAY_PID=""
  # A relay a script started again in place of the first one, should the script have died.
  [ -z "${RELAY_DATA:-}" ] || pkill -f -- "--data $RELAY_DATA " 2>/dev/null || true
  stop_process "$KEYRING_PID"; KEYRING_PID=""
}
