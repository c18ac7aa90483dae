#!/bin/sh
# Provisions a device with the real program into a private Secret Service (its own session bus
# and keyring) and checks what the program will read: the record under the expected entry.
# usage: provision_secret_service.sh PATH/TO/nookling-relay
set -eu
relay="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

status=0
dbus-run-session -- sh -eu -c '
  relay="$1"; work="$2"
  eval "$(printf "test" | gnome-keyring-daemon --unlock --components=secrets)"
  server="http://127.0.0.1:4318"
  service="com.nookling.qa-a.$(printf "%s" "$server" | sha256sum | cut -d" " -f1)"

  out=$("$relay" provision --data "$work/data" --profile qa-a --server "$server")
  echo "$out" | grep -Eq "^device [0-9a-f-]{36} provisioned for profile qa-a at $server\$" || { echo "unexpected output: $out"; exit 1; }

  record=$(secret-tool lookup service "$service" user device)
  echo "$record" | grep -Eq "^\{\"privateKey\":\"[0-9a-f]{166}\",\"token\":\"[0-9a-f]{64}\"\}\$" || { echo "unexpected record shape"; exit 1; }
  # The output never carries the secret.
  token=$(echo "$record" | sed "s/.*\"token\":\"\([0-9a-f]*\)\".*/\1/")
  echo "$out" | grep -q "$token" && { echo "the token was printed"; exit 1; }

  # An existing record is kept unless replaced.
  if "$relay" provision --data "$work/data" --profile qa-a --server "$server" 2>/dev/null; then
    echo "an existing record was overwritten"; exit 1
  fi
  [ "$(secret-tool lookup service "$service" user device)" = "$record" ]
  "$relay" provision --data "$work/data" --profile qa-a --server "$server" --replace >/dev/null
  [ "$(secret-tool lookup service "$service" user device)" != "$record" ]
  echo "provisioning into the Secret Service works"
' sh "$relay" "$work" >"$work/log" 2>&1 || status=$?
# The bus daemon's complaint about file limits in containers is noise.
grep -v "Failed to set fd limit" "$work/log" || true
exit "$status"
