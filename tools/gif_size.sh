#!/bin/sh
# The size of the whole demo's GIF beside what `gifsicle -O3` makes of the same frames, and
# the time each takes. gifsicle is only the yardstick here: the program does not use it.
#   tools/gif_size.sh [BUILD_DIR [MORE VORTEX OPTIONS, e.g. --export-size 640x480]]
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
command -v gifsicle >/dev/null || { echo "gif_size.sh: gifsicle is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
t0=$(now)
"$build/vortex" --gif "$work/demo.gif" "$@" >/dev/null
t1=$(now)
gifsicle -O3 "$work/demo.gif" -o "$work/gifsicle.gif"
t2=$(now)
ours=$(stat -c %s "$work/demo.gif")
theirs=$(stat -c %s "$work/gifsicle.gif")
awk -v a="$ours" -v b="$theirs" -v t0="$t0" -v t1="$t1" -v t2="$t2" -v opts="$*" 'BEGIN {
  printf "vortex --gif %s: %d bytes in %.2f s\n", opts, a, t1 - t0
  printf "gifsicle -O3 of the same frames: %d bytes in %.2f s\n", b, t2 - t1
  printf "vortex / gifsicle: %.4f\n", a / b
}'
