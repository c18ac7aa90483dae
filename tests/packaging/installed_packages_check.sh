#!/usr/bin/env bash
# Runs as root inside the throw-away root that debian_packages_test.sh makes (its own mount,
# network and process namespaces): what a user of a clean machine does with the packages.
#   1. apt-get installs both: the service's system user exists, the unit is enabled;
#   2. systemd-analyze verify passes on the installed unit, and systemd rates its sandboxing "OK";
#   3. the installed relay started as the unit starts it (User=, Group=, ExecStart=, the data folder
#      as StateDirectory= and StateDirectoryMode= make it, UMask=, LimitNOFILE=, no new privileges,
#      no capabilities) listens where the unit says; a device provisioned with the installed
#      provision command, as the service's user, logs in;
#   4. the installed program starts from its path on a virtual display and logs in to that relay
#      with that device (installed_program_check.sh); then SIGTERM ends the relay with status 0;
#   5. removing and purging the relay package succeed and keep its data folder and user.
# Usage: installed_packages_check.sh WORK PROGRAM_DEB RELAY_DEB RELAY_LOGIN_PROBE
set -euo pipefail

WORK=$1
PROGRAM_DEB=$2
RELAY_DEB=$3
PROBE=$4
HERE=$(cd "$(dirname "$0")" && pwd)
UNIT=/usr/lib/systemd/system/nookling-relay.service
PROFILE=default
# shellcheck source=tests/e2e/checks.sh
source "$HERE/../e2e/checks.sh"
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
ip link set lo up

# ---- 1. Install. Every dependency is already on this machine (and this namespace has no network).
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -q --no-install-recommends "$PROGRAM_DEB" "$RELAY_DEB" >"$WORK/apt.log" 2>&1; then
  cat "$WORK/apt.log"; echo "FAIL: apt-get install"; exit 1
fi
check "program installed on the PATH" "/usr/bin/nookling" "$(command -v nookling || true)"
check "relay installed on the PATH" "/usr/bin/nookling-relay" "$(command -v nookling-relay || true)"
IFS=: read -r _ _ uid _ _ home shell < <(getent passwd nookling-relay || echo "::::::")
check "system user created" "yes" "$([ -n "$uid" ] && [ "$uid" -lt 1000 ] && echo yes || echo no)"
check "system user's home is the data folder" "/var/lib/nookling-relay" "$home"
check "system user cannot log in" "/usr/sbin/nologin" "$shell"
check "system group created" "yes" "$(getent group nookling-relay >/dev/null && echo yes || echo no)"
check "unit enabled" "yes" \
  "$([ -L /etc/systemd/system/multi-user.target.wants/nookling-relay.service ] && echo yes || echo no)"

# ---- 2. The installed unit.
verify_status=0
systemd-analyze verify "$UNIT" >"$WORK/verify.log" 2>&1 || verify_status=$?
check "systemd-analyze verify passes" "0" "$verify_status"
check "systemd-analyze verify says nothing" "" "$(cat "$WORK/verify.log")"
# systemd's own rating of the unit's sandboxing: "OK" is its best.
check "systemd-analyze security rates the unit OK" "OK" \
  "$(systemd-analyze security --offline=yes "$UNIT" 2>&1 | sed -n 's/^.*Overall exposure level for .*: [0-9.]* \([A-Z]*\).*/\1/p')"

# ---- 3. The relay, started as its unit starts it.
unit_value() { sed -n "s/^$1=//p" "$UNIT" | tail -n1; }
user=$(unit_value User)
group=$(unit_value Group)
state_dir=/var/lib/$(unit_value StateDirectory)
read -r -a command_line <<<"$(unit_value ExecStart)"
install -d -o "$user" -g "$group" -m "$(unit_value StateDirectoryMode)" "$state_dir"
# Runs what follows as the unit's user and group in a clean environment, without new privileges
# or capabilities (each step execs the next, so a background job's pid is the program's).
as_service_user=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" USER="$user" LOGNAME="$user" SHELL="$shell"
  setpriv --reuid="$user" --regid="$group" --init-groups --no-new-privs --inh-caps=-all --bounding-set=-all)
RELAY_LOG=$WORK/relay.log
nofile=$(unit_value LimitNOFILE)
"${as_service_user[@]}" prlimit --nofile="$nofile:$nofile" sh -c 'umask "$0"; exec "$@"' "$(unit_value UMask)" \
  "${command_line[@]}" 2>"$RELAY_LOG" &
relay_pid=$!
wait_for "the installed relay to listen" grep -q "listening on" "$RELAY_LOG" || { cat "$RELAY_LOG"; exit 1; }
listening=$(sed -n 's|.*listening on ws://\([0-9.]*:[0-9]*\)/ws$|\1|p' "$RELAY_LOG" | head -n1)
check "relay listens where the unit says" "127.0.0.1:4318" "$listening"
check "relay runs as the service's user" "$user" "$(stat -c %U "/proc/$relay_pid")"
check "relay has no new privileges" "1" "$(awk '/^NoNewPrivs:/ {print $2}' "/proc/$relay_pid/status")"
check "data folder belongs to the service's user" "$user 700" "$(stat -c '%U %a' "$state_dir")"
check "database written by the service's user" "$user 600" "$(stat -c '%U %a' "$state_dir/relay.sqlite3" 2>&1)"

# A device for the program's profile, provisioned the way relay/README.md says: the installed
# command, as the service's user, against its data folder, into a private Secret Service.
server="http://$listening"
entry="com.nookling.$PROFILE.$(printf '%s' "$server" | sha256sum | cut -d' ' -f1)"
session=/run/nookling-provision
install -d -o "$user" -g "$group" -m 700 "$session" "$session/home" "$session/runtime"
provision_status=0
"${as_service_user[@]}" env HOME="$session/home" XDG_RUNTIME_DIR="$session/runtime" \
  dbus-run-session -- sh -eu -c '
    eval "$(printf "throw-away" | gnome-keyring-daemon --unlock --components=secrets)"
    nookling-relay provision --data "$1" --profile "$2" --server "$3" >"$5"
    secret-tool lookup service "$4" user device >"$6"' _ "$state_dir" "$PROFILE" "$server" "$entry" \
    "$session/provisioned" "$session/record" 2>"$WORK/provision.log" || provision_status=$?
check "device provisioned with the installed command" "0" "$provision_status"
device=$(sed -n "s/^device \([0-9a-f-]*\) provisioned for profile $PROFILE at .*/\1/p" "$session/provisioned")
[ -n "$device" ] || grep -v "Failed to set fd limit" "$WORK/provision.log" || true

login_status=0
"$PROBE" 127.0.0.1 "${listening##*:}" <"$session/record" >"$WORK/login.log" 2>&1 || login_status=$?
check "the installed relay accepts the login" "0" "$login_status"
[ "$login_status" -eq 0 ] || cat "$WORK/login.log"
wait_for "the login in the relay's log" grep -q "login device=$device\$" "$RELAY_LOG" || true
check "relay logs the device's login" "yes" "$([ -n "$device" ] && grep -q "login device=$device\$" "$RELAY_LOG" && echo yes || echo no)"

# ---- 4. The installed program, logging in to the installed relay with that device.
program_status=0
bash "$HERE/../shell/with_display.sh" bash "$HERE/installed_program_check.sh" "$WORK" "$server" "$entry" \
  "$session/record" "$device" "$RELAY_LOG" || program_status=$?
check "installed program starts and logs in" "0" "$program_status"

kill -TERM "$relay_pid"
stopped() { ! kill -0 "$relay_pid" 2>/dev/null; }
wait_for "the relay to stop on SIGTERM" stopped || true
relay_status=0
if stopped; then wait "$relay_pid" || relay_status=$?; else relay_status=running; kill -KILL "$relay_pid"; fi
check "relay ends with status 0 on SIGTERM" "0" "$relay_status"

# ---- 5. Remove, then purge the relay package.
remove_status=0
apt-get remove -y -q nookling-relay >>"$WORK/apt.log" 2>&1 || remove_status=$?
check "relay package removed" "0" "$remove_status"
purge_status=0
apt-get purge -y -q nookling-relay >>"$WORK/apt.log" 2>&1 || purge_status=$?
check "relay package purged" "0" "$purge_status"
check "unit no longer enabled after purge" "no" \
  "$([ -e /etc/systemd/system/multi-user.target.wants/nookling-relay.service ] && echo yes || echo no)"
check "data folder kept after purge" "yes" "$([ -f "$state_dir/relay.sqlite3" ] && echo yes || echo no)"
check "system user kept after purge" "yes" "$(getent passwd nookling-relay >/dev/null && echo yes || echo no)"
[ "$remove_status" -eq 0 ] && [ "$purge_status" -eq 0 ] || cat "$WORK/apt.log"

echo "installed: $passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then
  echo "---- relay.log"; cat "$RELAY_LOG"
  exit 1
fi
