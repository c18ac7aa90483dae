#!/usr/bin/env bash
# The sanitizer build (clang, ASan + UBSan) in build-fuzz/: builds the fuzz targets of fuzz/ and
# the unit tests, fuzzes each target for a short while from its seed corpus, then runs the unit
# tests (and every seed and kept reproducer once) under the sanitizers.
#   FUZZ_SECONDS   time per target (default 30)      FUZZ_TARGETS  which targets (default all)
#   FUZZ_BUILD_DIR build folder (default build-fuzz)  FUZZ_JOBS     parallel build jobs
# Debian hardening is off there (fortified libc calls hide overflows from ASan). The GTK shell
# and the end-to-end tests are left out: they test the desktop toolkit's own
# windows, and GTK/WebKit's libraries leak by design at exit, which LeakSanitizer reports.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
jobs="${FUZZ_JOBS:-$(nproc)}"
all_targets=(fuzz_settings fuzz_url fuzz_device_record fuzz_inbound_frame fuzz_relay_request fuzz_relay_handle
             fuzz_update_manifest fuzz_minisign)
read -r -a targets <<< "${FUZZ_TARGETS:-${all_targets[*]}}"

# The embedded web app is read from dist/ (scripts/build.sh makes it).
if [ ! -f dist/index.html ]; then (cd ui && npm run build); fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DNOOKLING_FUZZ=ON -DNOOKLING_HARDENING=OFF -DNOOKLING_BUILD_GTK=OFF -DNOOKLING_BUILD_UI=OFF -DNOOKLING_DIST_DIR="$PWD/dist"
cmake --build "$build" -j"$jobs"

dictionary_of() {
  case "$1" in
    fuzz_url) echo fuzz/dict/url.dict ;;
    fuzz_minisign) echo fuzz/dict/minisign.dict ;;
    fuzz_relay_request | fuzz_relay_handle) echo fuzz/dict/relay.dict ;;
    *) echo fuzz/dict/json.dict ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  # New inputs go to the build folder's corpus; the seeds in the repository stay as they are.
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts"
  mkdir -p "$corpus" "$artifacts"
  echo "== $target: fuzzing for ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -dict="$(dictionary_of "$target")" -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
      "$corpus" "fuzz/corpus/$target" > "$build/fuzz-$target.log" 2>&1; then
    status=1
    tail -n 60 "$build/fuzz-$target.log"
    echo "== $target: FAILED (reproducer in $artifacts/)"
  else
    grep -E "DONE +cov:|^stat::number_of_executed_units" "$build/fuzz-$target.log" || true
  fi
done

ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600 || status=1
exit $status
