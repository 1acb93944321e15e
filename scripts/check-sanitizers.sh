#!/usr/bin/env bash
# Builds vortex and its tests with AddressSanitizer and UndefinedBehaviorSanitizer (build
# directory build-sanitize/, or $SANITIZE_BUILD_DIR), runs the whole test suite, then a full
# headless run with the trace and every export. Any sanitizer report (leaks included) fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# GCC's -Wmaybe-uninitialized misfires inside <regex> and <functional> under -fsanitize.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTEX_SANITIZE=ON \
  -DVORTEX_BENCH=OFF -DCMAKE_CXX_FLAGS=-Wno-maybe-uninitialized >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
if ! "$build/vortex" --headless --trace --gif "$scratch/run.gif" --png-at 500 "$scratch/500.png" \
  --frames "$scratch/frames" >"$scratch/trace" 2>"$scratch/err" ||
  ! grep -q '^end	' "$scratch/trace"; then
  cat "$scratch/err" >&2
  echo "sanitized headless run FAILED" >&2
  exit 1
fi
echo "sanitized headless run: $(cat "$scratch/err"), $(wc -l <"$scratch/trace") trace lines"
