#!/usr/bin/env bash
# Builds the web application (dist/) and the native programs (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
(cd ui && npm run build)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
