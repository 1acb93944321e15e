#!/usr/bin/env bash
# Builds the browser version and the native program when needed, then plays the page in
# headless Chromium against the native snapshots. The last line reads "N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/.."

web/build.sh
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build -j"${JOBS:-8}" --target vortex

if [[ ! -d web/node_modules/playwright-core ]]; then
  (cd web && npm ci --no-audit --no-fund)
fi
exec node web/test/browser_test.mjs
