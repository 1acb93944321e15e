#!/usr/bin/env bash
# Installs what is missing, then builds vortex and runs every test: the native suite, the
# window-less build, the browser build in headless Chromium, the whole trace on other
# architectures, the sanitizer and valgrind runs and the fuzzers.
# FUZZ_SECONDS sets how long each fuzzer runs (default 60).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

echo "== native build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" | tee "$log"
native=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")

echo "== the window-less build (-DVORTEX_WINDOW=OFF): the program and its video module"
scripts/check-windowless.sh

echo "== browser build in headless Chromium"
web/test.sh | tee "$log"
browser=$(sed -n 's/^\([0-9]*\) passed, 0 failed$/\1/p' "$log")

echo "== other architectures: the core's whole trace under qemu-user and the page's in node"
scripts/check-architectures.sh

echo "== sanitizers: the whole suite and a full run under AddressSanitizer and UBSan"
scripts/check-sanitizers.sh

echo "== valgrind: a full headless run under memcheck"
scripts/check-valgrind.sh

echo "== fuzzers: the drawing layer and the command line, ${FUZZ_SECONDS:-60} s each"
scripts/run-fuzzers.sh "${FUZZ_SECONDS:-60}"

echo "== all checks passed (native and browser tests counted)"
echo "total: $((native + browser)) passed, 0 failed"
