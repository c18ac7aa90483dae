#!/usr/bin/env bash
# Counts the system calls of a relay benchmark's event-loop thread ("relay-loop" in relay_load,
# "floor-loop" in loopback_floor) and prints them per action (per request for the floor), most
# frequent first. Needs perf and the right to trace (root, or kernel.perf_event_paranoid <= -1).
# The program is stopped for a moment while perf attaches to the thread, so its timings are not
# to be read; relay_load's counts include its logins and pairings.
#
#   bench/relay/syscalls_per_action.sh build/bench/relay/relay_load --pairs 64 --actions 2000
#   bench/relay/syscalls_per_action.sh build/bench/relay/loopback_floor --pairs 64 --requests 2000
set -euo pipefail
if [[ $# -lt 1 ]]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
command -v perf >/dev/null || { echo "syscalls_per_action: perf is not installed (Debian: linux-perf)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$@" >"$work/out" 2>&1 &
program=$!
loop=""
for _ in $(seq 1 5000); do
  for task in /proc/"$program"/task/*; do
    case "$(cat "$task/comm" 2>/dev/null)" in
      relay-loop | floor-loop) loop=${task##*/}; break 2 ;;
    esac
  done
  kill -0 "$program" 2>/dev/null || break
  sleep 0.001
done
if [[ -z "$loop" ]]; then
  wait "$program" || true
  cat "$work/out"
  echo "syscalls_per_action: no thread named relay-loop or floor-loop" >&2
  exit 1
fi
# The loop may have served a few requests already; the rest waits until perf counts.
kill -STOP "$program"
perf stat -x, -e 'syscalls:sys_enter_*' -t "$loop" -o "$work/counts" &
counter=$!
sleep 0.5
kill -CONT "$program"
status=0
wait "$program" || status=$?
kill -INT "$counter" 2>/dev/null || true
wait "$counter" || true
cat "$work/out"
[[ $status -eq 0 ]] || exit "$status"

# The actions: relay_load's "delivered N of M", or the floor's couples times requests each.
actions=$(sed -n 's/.*delivered *\([0-9]*\) of.*/\1/p' "$work/out")
if [[ -z "$actions" ]]; then
  actions=$(sed -n 's/.*: \([0-9]*\) couples.*, \([0-9]*\) requests each.*/\1 \2/p' "$work/out" | awk '{print $1 * $2}')
fi
[[ -n "$actions" && "$actions" -gt 0 ]] || { echo "syscalls_per_action: no action count in the output" >&2; exit 1; }
echo "system calls of the event-loop thread per action ($actions actions):"
awk -F, -v n="$actions" '$1 ~ /^[0-9]+$/ && $1 > 0 {
    name = $3; sub(/^syscalls:sys_enter_/, "", name)
    total += $1
    if ($1 / n >= 0.001) printf "  %-20s %8.3f\n", name, $1 / n | "sort -k2 -g -r"
    else rare += $1
  }
  END {
    close("sort -k2 -g -r")
    if (rare > 0) printf "  %-20s %8.3f\n", "(each below 0.001)", rare / n
    printf "  %-20s %8.3f\n", "all", total / n
  }' "$work/counts"
