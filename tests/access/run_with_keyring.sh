#!/bin/sh
# Runs a program against a Secret Service of its own: a private session bus and a gnome-keyring
# daemon with a fresh, unlocked login keyring in a throw-away home folder. The daemon creates
# the login keyring (the default collection) only for a non-empty password.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  printf "throw-away" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' keyring-session "$@"
