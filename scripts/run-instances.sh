#!/usr/bin/env bash
# Starts the relay service and one program instance per profile from an existing build (run.sh
# builds first and provides a session bus when there is none). Stops everything on Ctrl+C, and
# when the relay or an instance ends.
#
#   PROFILES      profiles to start (default "qa-a qa-b")
#   NOOKLING_PORT relay port on 127.0.0.1 (default 4318)
#   NOOKLING_REPROVISION=1  replace the profiles' device records (after mixing up keyrings or data)
set -euo pipefail
cd "$(dirname "$0")/.."

PORT=${NOOKLING_PORT:-4318}
SERVER="http://127.0.0.1:$PORT"
PROFILES=${PROFILES:-"qa-a qa-b"}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
relay_data="$data_home/nookling-relay"
relay=build/relay/nookling-relay
nookling=build/src/main/nookling
WAIT_LIMIT=30  # seconds to wait for the display and the relay to come up

for program in "$relay" "$nookling"; do
  [ -x "$program" ] || { echo "$program is missing: build first (bash scripts/build.sh)" >&2; exit 1; }
done

pids=()
cleanup() {  # the last started first: the instances log out before the relay stops
  trap - EXIT INT TERM
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "No display and no Xvfb (bash scripts/install-deps.sh)" >&2; exit 1; }
  display_file=$(mktemp)
  exec 5>"$display_file"
  Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  exec 5>&-
  for _ in $(seq 1 $((WAIT_LIMIT * 10))); do [ -s "$display_file" ] && break; sleep 0.1; done
  display=$(head -n1 "$display_file"); rm -f "$display_file"
  [ -n "$display" ] || { echo "The virtual display did not start" >&2; exit 1; }
  export DISPLAY=":$display"
  echo "No display: started a virtual one on $DISPLAY (look at it with: DISPLAY=$DISPLAY import -window root shot.png)."
fi

# A fresh relay data directory knows none of the devices the keyring may still hold.
fresh_relay=0
[ -e "$relay_data/relay.sqlite3" ] || fresh_relay=1
mkdir -p "$relay_data"
relay_log="$relay_data/relay.log"
# The copy to the log file outlives Ctrl+C, so that the relay's last lines reach it.
"$relay" serve --data "$relay_data" --address 127.0.0.1 --port "$PORT" 2> >(trap '' INT TERM; exec tee -a "$relay_log" >&2) &
pids+=($!)
for _ in $(seq 1 $((WAIT_LIMIT * 10))); do
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
  kill -0 "${pids[-1]}" 2>/dev/null || { echo "The relay did not start (is port $PORT in use?)" >&2; exit 1; }
  sleep 0.1
done

for profile in $PROFILES; do
  dir="$data_home/com.nookling.app/$profile"
  mkdir -p "$dir"
  # Point the profile at the local service unless the user already chose one.
  [ -f "$dir/settings.json" ] \
    || printf '{"server":"%s","hidden":false,"opacity":1.0,"interactive":true}' "$SERVER" >"$dir/settings.json"
  replace=()
  if [ "$fresh_relay" = 1 ] || [ -n "${NOOKLING_REPROVISION:-}" ]; then replace=(--replace); fi
  if ! output=$("$relay" provision --data "$relay_data" --profile "$profile" --server "$SERVER" "${replace[@]}" 2>&1); then
    # A record kept from an earlier run is what the relay already knows.
    [[ $output == *"already exists"* ]] || { echo "$output" >&2; exit 1; }
    output="profile $profile keeps its device record"
  fi
  echo "$output"
  "$nookling" --profile "$profile" &
  pids+=($!)
done

echo "Relay service on $SERVER (log: $relay_log); instances running for: $PROFILES. Press Ctrl+C to stop."
status=0
wait -n "${pids[@]}" || status=$?
echo "A process ended (status $status); stopping the others."
exit "$status"
