#!/usr/bin/env bash
# The whole run's video against its floors (vortex_video_floor): its wall time against the
# encoder alone on the same frames converted beforehand, and its peak memory against the
# encoder fed each picture as the run draws it, one frame at a time. Each round runs the three
# one after another, alternating which comes first; the last line gives the ratios of the sums.
#
#   bench/video_floor.sh BUILD_DIR [ROUNDS] [WIDTH HEIGHT]    (default 1 round, 1600 1200)
#
# The precomputed frames take 4.2 GB at 1600x1200 (1471 frames); run it where that is free.
set -euo pipefail
build=${1:?usage: video_floor.sh BUILD_DIR [ROUNDS] [WIDTH HEIGHT]}
rounds=${2:-1}
width=${3:-1600}
height=${4:-1200}
command -v /usr/bin/time >/dev/null || { echo "video_floor.sh: /usr/bin/time is needed" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export_run() {  # prints the wall seconds and the peak KB
  /usr/bin/time -f '%e %M' -o "$scratch/time" \
    "$build/vortex" --export-size "${width}x$height" --video "$scratch/run.mp4" 2>/dev/null
  cat "$scratch/time"
}
floor_run() {  # prints the encoding's wall seconds and the peak KB
  "$build/vortex_video_floor" "$@" "$width" "$height" |
    sed -E 's/.*encoding ([0-9.]+) s wall.*peak ([0-9]+) KB/\1 \2/'
}

sum() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
wall=0 floor_wall=0 peak=0 floor_peak=0
for round in $(seq "$rounds"); do
  if ((round % 2)); then
    read -r w p < <(export_run)
    read -r fw _ < <(floor_run)
    read -r _ fp < <(floor_run --live)
  else
    read -r _ fp < <(floor_run --live)
    read -r fw _ < <(floor_run)
    read -r w p < <(export_run)
  fi
  printf 'round %d: export %s s, %s KB; encoder alone %s s; encoder fed live %s KB\n' \
    "$round" "$w" "$p" "$fw" "$fp"
  wall=$(sum "$wall" "$w") floor_wall=$(sum "$floor_wall" "$fw")
  peak=$(sum "$peak" "$p") floor_peak=$(sum "$floor_peak" "$fp")
done
awk -v w="$wall" -v fw="$floor_wall" -v p="$peak" -v fp="$floor_peak" \
  'BEGIN { printf "wall %.3f of the encoder alone; peak memory %.3f of the encoder fed live\n", w / fw, p / fp }'
