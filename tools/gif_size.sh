#!/bin/sh
# The size of the whole demo's GIF beside what `gifsicle -O3` makes of the same frames, and
# the wall time each takes (the fastest of three). gifsicle is only the yardstick here: the
# program does not use it.
#   tools/gif_size.sh [BUILD_DIR [MORE VORTEX OPTIONS, e.g. --export-size 640x480]]
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
command -v gifsicle >/dev/null || { echo "gif_size.sh: gifsicle is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
# The fastest of three runs of a command, in seconds.
fastest() {
  best=
  for _ in 1 2 3; do
    t0=$(now)
    "$@" >/dev/null
    t1=$(now)
    best=$(awk -v a="$t0" -v b="$t1" -v best="$best" \
      'BEGIN { t = b - a; if (best == "" || t < best) best = t; print best }')
  done
  echo "$best"
}
ours_time=$(fastest "$build/vortex" --gif "$work/demo.gif" "$@")
theirs_time=$(fastest gifsicle -O3 "$work/demo.gif" -o "$work/gifsicle.gif")
ours=$(stat -c %s "$work/demo.gif")
theirs=$(stat -c %s "$work/gifsicle.gif")
awk -v a="$ours" -v b="$theirs" -v ta="$ours_time" -v tb="$theirs_time" -v opts="$*" 'BEGIN {
  printf "vortex --gif %s: %d bytes in %.2f s\n", opts, a, ta
  printf "gifsicle -O3 of the same frames: %d bytes in %.2f s\n", b, tb
  printf "vortex / gifsicle: size %.4f, time %.2f\n", a / b, ta / tb
}'
