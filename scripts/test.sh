#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test: native (CTest: unit, protocol and
# end-to-end under Xvfb), web (Vitest, then Playwright page tests in Debian's Chromium), then the
# sanitizer build: a short fuzzing run of each fuzz target and the unit tests under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
status=0
(cd ui && npm test) || status=1
(cd ui && npm run test:pages) || status=1
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600 || status=1
FUZZ_SECONDS="${FUZZ_SECONDS:-30}" bash scripts/fuzz.sh || status=1
exit $status
