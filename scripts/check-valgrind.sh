#!/usr/bin/env bash
# Builds the program in Release (build-valgrind/, or $VALGRIND_BUILD_DIR) and runs a full
# headless run with the trace, a GIF and a PNG under valgrind's memcheck: any invalid access,
# use of an uninitialised value or leak fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VALGRIND_BUILD_DIR:-$root/build-valgrind}"
command -v valgrind >/dev/null || { echo "valgrind is missing (apt-get install valgrind)" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORTEX_TESTS=OFF -DVORTEX_BENCH=OFF \
  >/dev/null
cmake --build "$build" -j"$(nproc)" --target vortex

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
if ! valgrind --error-exitcode=1 --leak-check=full --quiet --suppressions="$root/scripts/valgrind.supp" \
  "$build/vortex" --headless --trace \
  --gif "$scratch/run.gif" --png-at 500 "$scratch/500.png" >"$scratch/trace" 2>"$scratch/err" ||
  ! grep -q '^end	' "$scratch/trace"; then
  cat "$scratch/err" >&2
  echo "valgrind headless run FAILED" >&2
  exit 1
fi
echo "valgrind headless run: $(cat "$scratch/err")"
