#!/usr/bin/env bash
# Installs what is missing, then builds vortex and runs every test: the native suite, the
# browser build in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test

echo "== native build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== browser build in headless Chromium"
web/test.sh
