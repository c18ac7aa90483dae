#!/usr/bin/env bash
# Fails when a native folder includes a header of a folder above it. The table is the one of
# docs/architecture.md: each folder may include itself and the folders named after it.
#   layer_includes_test.sh SOURCE_ROOT
set -euo pipefail
root="$1"

# Folder, then the folders it may include (tests/ and bench/ are never included by these).
declare -A may_use=(
  [base]=""
  [config]="base"
  [src/shell]="base config"
  [src/url]="base"
  [src/access]="base"
  [src/diagnostics]="base config"
  [src/shell/gtk]="base config src/shell"
  [src/transport]="base config src/shell src/access"
  [src/update]="base config src/shell src/url src/transport"
  [src/main]="base config src/shell src/url src/access src/diagnostics src/transport src/update"
  [relay]="base config src/access relay/core relay/storage"
  [relay/core]="base config src/access relay/storage"
  [relay/storage]="base config src/access relay/core"
)
# The program entry alone puts the GTK shell in.
declare -A file_may_use=([src/main/main.cpp]="src/shell/gtk")
known_roots="base config src relay tests bench fuzz ui"

# The folder a path belongs to (in $folder): the longest folder of the table it lies in.
declare -A folder_cache=()
folder_of() {
  local path="$1" dir="${1%/*}" best=""
  if [ -n "${folder_cache[$dir]:-}" ]; then folder="${folder_cache[$dir]}"; return; fi
  for f in "${!may_use[@]}"; do
    if [[ "$path" == "$f"/* && ${#f} -gt ${#best} ]]; then best="$f"; fi
  done
  if [ -z "$best" ]; then best="${path%%/*}"; fi
  folder_cache[$dir]="$best"
  folder="$best"
}

status=0
cd "$root"
while IFS=: read -r file target; do
  folder_of "$file"; from="$folder"
  allowed=" $from ${may_use[$from]:-} ${file_may_use[$file]:-} "
  # Generated headers and system-like paths are not ours to check.
  [[ " $known_roots " == *" ${target%%/*} "* && "$target" == */* ]] || continue
  folder_of "$target"; to="$folder"
  if [[ "$allowed" != *" $to "* ]]; then
    echo "$file includes \"$target\": $from may not use $to"
    status=1
  fi
done < <(find base config src relay -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' -o -name '*.inc' \) -print0 | sort -z |
         xargs -0 grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
         sed -n 's/^\([^:]*\):[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1:\2/p')
exit $status
