#!/usr/bin/env bash
# Builds the program without its window (-DVORTEX_WINDOW=OFF, as for a server or a render box;
# build-windowless/, or $WINDOWLESS_BUILD_DIR) and runs the tests of the program as a user
# runs it and of the video export there: the whole program, its video module included, must
# work without SDL.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WINDOWLESS_BUILD_DIR:-$root/build-windowless}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORTEX_WINDOW=OFF -DVORTEX_BENCH=OFF \
  >/dev/null
cmake --build "$build" -j"$(nproc)" --target vortex app_tests export_tests

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
# The two programs side by side; each prints its failures in full.
"$build/app_tests" --gtest_brief=1 >"$logs/app" 2>&1 &
app=$!
"$build/export_tests" --gtest_brief=1 --gtest_filter='*Video*' >"$logs/export" 2>&1 &
export_pid=$!
status=0
wait "$app" || status=1
wait "$export_pid" || status=1
if [[ $status -ne 0 ]]; then
  cat "$logs/app" "$logs/export" >&2
  echo "window-less build: tests FAILED" >&2
  exit 1
fi
passed=$(($(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$logs/app" "$logs/export" |
  paste -sd+ -)))
echo "window-less build: $passed tests passed"
