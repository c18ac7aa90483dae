#!/usr/bin/env bash
# scripts/release.sh end to end with a throw-away minisign key (made here, no password): it packs
# a stand-in build, signs it with Debian's minisign and writes the manifest; then the updater's
# own reader, verifier and installer must accept what it wrote (ReleaseOutput.*).
#   release_script_test.sh <update_tests program>
set -euo pipefail
update_tests=$1
repo="$(cd "$(dirname "$0")/../.." && pwd)"
if ! command -v minisign >/dev/null; then
  echo "minisign is not installed (bash scripts/install-deps.sh)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

minisign -G -W -p "$work/test.pub" -s "$work/test.key" >/dev/null
setting=$(base64 -w0 "$work/test.pub")

# A stand-in for the release build: a project whose install puts a program under bin/.
mkdir -p "$work/project"
printf '#!/bin/sh\necho nookling\n' > "$work/project/nookling"
cat > "$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(stand_in LANGUAGES NONE)
set(NOOKLING_UPDATER_PUBKEY "" CACHE STRING "")
set(NOOKLING_UPDATE_HOST "" CACHE STRING "")
# The version the build puts into the program, as the real build writes it.
file(WRITE "${CMAKE_BINARY_DIR}/package-version.txt" "2.3.4-rc.1\n")
install(PROGRAMS nookling DESTINATION bin)
install(FILES CMakeLists.txt DESTINATION share/nookling)
CMAKE
cmake -S "$work/project" -B "$work/build" -DNOOKLING_UPDATER_PUBKEY="$setting" -DNOOKLING_UPDATE_HOST=updates.example >/dev/null

# A build made with another key is refused.
minisign -G -W -p "$work/other.pub" -s "$work/other.key" >/dev/null
if bash "$repo/scripts/release.sh" --key "$work/other.key" --build "$work/build" --no-build --out "$work/refused" 2>/dev/null; then
  echo "release.sh packed a build made with another public key" >&2
  exit 1
fi

# So is a build made for another update site than the manifest would name.
if bash "$repo/scripts/release.sh" --key "$work/test.key" --host other.example --build "$work/build" --no-build --out "$work/refused" 2>/dev/null; then
  echo "release.sh packed a build made for another update site" >&2
  exit 1
fi

printf 'Line one\n第二行\n' > "$work/notes.txt"
bash "$repo/scripts/release.sh" --key "$work/test.key" --host updates.example --notes "$work/notes.txt" \
  --build "$work/build" --no-build --out "$work/out"

NOOKLING_RELEASE_OUT="$work/out" NOOKLING_RELEASE_PUBKEY="$setting" NOOKLING_RELEASE_HOST=updates.example \
  "$update_tests" --gtest_filter='ReleaseOutput.*' | tee "$work/result"
grep -q '^\[  PASSED  \] 1 test' "$work/result" && ! grep -q SKIPPED "$work/result"
# The package is named after the version the build holds.
test -f "$work/out/nookling-2.3.4-rc.1-linux-$(uname -m).tar.gz"
