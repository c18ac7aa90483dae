#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything, starts a local relay service on
# 127.0.0.1:4318, provisions two devices ("qa-a" and "qa-b") for it and starts the program
# once for each, so that two connected instances stand ready to pair.
#
#   bash scripts/run.sh             # both instances
#   PROFILES=qa-a bash scripts/run.sh
#
# On a desktop session it uses your display and your keyring. Without a display it starts a
# virtual one (Xvfb :99) and without a session bus it starts its own with an unlocked keyring.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${NOOKLING_IN_SESSION:-}" ]; then
  echo "No session bus: starting one with an unlocked keyring for the device credentials."
  exec env NOOKLING_IN_SESSION=1 dbus-run-session -- bash -c \
    'printf "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec bash scripts/run-instances.sh'
fi
exec bash scripts/run-instances.sh
