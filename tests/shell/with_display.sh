#!/usr/bin/env bash
# Runs a command with its own Xvfb display (1280 x 1024) and session bus, then stops both.
# Usage: with_display.sh COMMAND [ARGS...]
set -euo pipefail
for tool in Xvfb dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)"; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=""
bus_pid=""
cleanup() {
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 600); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 5>&-
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)
export NO_AT_BRIDGE=1
# Xvfb offers only Mesa's software GL, whose rasteriser crashes the web process now and then
# under WebKit's GPU painting: paint on the CPU. Compositing stays as the program chooses it (the
# translucent pet composites; the other views paint without), as on a user's machine.
export WEBKIT_SKIA_ENABLE_CPU_RENDERING=1
status=0
"$@" || status=$?
exit $status
