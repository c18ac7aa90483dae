# Helpers for the end-to-end scripts, which source this file. They count results in `passed` and
# `failed` and poll for at most WAIT_LIMIT seconds (default 60) per condition.
passed=0
failed=0
WAIT_LIMIT=${WAIT_LIMIT:-60}

# require_tools TOOL...: ends the script when one of the tools is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
  done
}

check() {  # check DESCRIPTION EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1)); echo "ok: $1"
  else
    failed=$((failed + 1)); echo "FAIL: $1: expected '$2', got '$3'"
  fi
}

# wait_for DESCRIPTION COMMAND...: polls until the command succeeds.
wait_for() {
  local what=$1; shift
  for _ in $(seq 1 $((WAIT_LIMIT * 10))); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: timed out waiting for $what"
  return 1
}

# window_of ROLE [PID]: the top-level window with that role (the program's window label),
# of that process when a PID is given, or nothing.
window_of() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^     0x/ {print $1}'); do
    [ "$(xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null)" == "WM_WINDOW_ROLE(STRING) = \"$1\"" ] || continue
    if [ -z "${2:-}" ] || [ "$(xprop -id "$id" _NET_WM_PID 2>/dev/null)" == "_NET_WM_PID(CARDINAL) = $2" ]; then
      echo "$id"; return 0
    fi
  done
}
