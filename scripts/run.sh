#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything, starts a local relay service on
# 127.0.0.1:4318, provisions two devices ("qa-a" and "qa-b") for it and starts the program
# once for each, so that two connected instances stand ready to pair.
#
#   bash scripts/run.sh             # both instances
#   PROFILES=qa-a bash scripts/run.sh
#   NOOKLING_SKIP_BUILD=1 bash scripts/run.sh   # start what is built already
#
# On a desktop session it uses your display and your keyring. Without a display it starts a
# virtual one (Xvfb) and without a session bus it starts its own, with a keyring of its own
# for the device credentials (see run-instances.sh for the other settings).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${NOOKLING_SKIP_BUILD:-}" ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh
fi

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -n "${NOOKLING_IN_SESSION:-}" ]; then
  exec bash scripts/run-instances.sh
fi

# No session bus: the device credentials go to a keyring kept apart from any desktop login
# keyring of this user (which another password guards), so that it unlocks without a prompt.
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
export NOOKLING_KEYRING_HOME="$data_home/nookling-relay/keyring"
export NOOKLING_KEYRING_PASSWORD=${NOOKLING_KEYRING_PASSWORD:-nookling-local}
mkdir -p "$NOOKLING_KEYRING_HOME"
chmod 700 "$NOOKLING_KEYRING_HOME"
# The keyring daemon wants a private runtime folder for its control socket.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  chmod 700 "$XDG_RUNTIME_DIR"
fi
echo "No session bus: starting one with a keyring of its own ($NOOKLING_KEYRING_HOME) for the device credentials."
exec env NOOKLING_IN_SESSION=1 NO_AT_BRIDGE=1 dbus-run-session -- bash -c '
  set -euo pipefail
  # The daemon creates the login keyring (the default collection) only for a non-empty password.
  printf "%s" "$NOOKLING_KEYRING_PASSWORD" \
    | XDG_DATA_HOME="$NOOKLING_KEYRING_HOME" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec bash scripts/run-instances.sh'
