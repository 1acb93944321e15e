#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time (default 60 s each, both at once),
# failing if either finds a crash, a sanitizer report or a broken rule. The committed seeds
# stay as they are: each run works on a copy, or on FUZZ_CORPUS_DIR/<target> when that is set
# (a corpus kept between runs). Crashing inputs are written to fuzz/out/artifacts/.
#   scripts/run-fuzzers.sh [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
out="$root/fuzz/out"
"$root/fuzz/build.sh" "$out"
mkdir -p "$out/artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run_target() {
  local target="$1" seeds="$2"
  shift 2
  local corpus="$work/$seeds"
  if [ -n "${FUZZ_CORPUS_DIR:-}" ]; then
    corpus="$FUZZ_CORPUS_DIR/$seeds"
  fi
  mkdir -p "$corpus"
  cp -n "$root/fuzz/corpus/$seeds/"* "$corpus/"
  "$out/$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" "$@" \
    >"$out/$target.log" 2>&1
}

status=0
run_target fuzz_drawing drawing &
drawing=$!
run_target fuzz_options options -dict="$root/fuzz/options.dict" &
options=$!
for job in "drawing:$drawing" "options:$options"; do
  if wait "${job#*:}"; then
    echo "fuzz_${job%%:*}: $(grep -m1 '^Done' "$out/fuzz_${job%%:*}.log")"
  else
    status=1
    echo "fuzz_${job%%:*} FAILED; the end of its log ($out/fuzz_${job%%:*}.log):"
    tail -n 40 "$out/fuzz_${job%%:*}.log"
  fi
done
exit "$status"
