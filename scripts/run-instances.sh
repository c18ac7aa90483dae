#!/usr/bin/env bash
# Starts the relay service and the program instances (see run.sh, which builds first).
set -euo pipefail
cd "$(dirname "$0")/.."

SERVER="http://127.0.0.1:4318"
PROFILES=${PROFILES:-"qa-a qa-b"}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
relay_data="$data_home/nookling-relay"
mkdir -p "$relay_data"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting a virtual one on :99 (take a look with: DISPLAY=:99 import -window root shot.png)."
  Xvfb :99 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:99
  sleep 1
fi

pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT INT TERM

build/relay/nookling-relay serve --data "$relay_data" --address 127.0.0.1 --port 4318 &
pids+=($!)

for profile in $PROFILES; do
  dir="$data_home/com.nookling.app/$profile"
  mkdir -p "$dir"
  # Point the profile at the local service unless the user already chose one.
  [ -f "$dir/settings.json" ] || printf '{"server":"%s","hidden":false,"opacity":1.0,"interactive":true}' "$SERVER" > "$dir/settings.json"
  build/relay/nookling-relay provision --data "$relay_data" --profile "$profile" --server "$SERVER"
  build/src/main/nookling --profile "$profile" &
  pids+=($!)
done

echo "Relay service on $SERVER; instances running for: $PROFILES. Press Ctrl+C to stop."
wait -n "${pids[@]}"
