#!/usr/bin/env bash
# The page's start-up and seeks in headless Chromium beside the window's: builds the page and
# the native benchmark when needed, then prints the tables of docs/performance.md.
#   web/bench.sh [loads] [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."

web/build.sh >/dev/null
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build -j"${JOBS:-8}" --target vortex_bench >/dev/null
if [[ ! -d web/node_modules/playwright-core ]]; then
  (cd web && npm ci --no-audit --no-fund)
fi
exec node web/test/page_bench.mjs "$@"
