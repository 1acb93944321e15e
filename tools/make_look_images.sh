#!/usr/bin/env bash
# Makes the README's pictures of the two looks, docs/images/look-sharp.png and look-crt.png:
# the face at tick 700 in a lossless video of 1920x1440 (full screen on a 1440-line display)
# made by the program, sharp and in the monitor's look, the same 480x320 crop of each at full
# size around the left eye. Needs ffmpeg and ImageMagick's convert.
#   tools/make_look_images.sh [VORTEX]    VORTEX: the program to make the videos with (build/vortex)
set -euo pipefail
cd "$(dirname "$0")/.."
vortex="${1:-build/vortex}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for look in sharp crt; do
  "$vortex" --start-at tick:700 --end-at tick:701 --video "$work/$look.mkv" --look "$look" \
    --export-size 1920x1440 >/dev/null 2>&1
  ffmpeg -loglevel error -i "$work/$look.mkv" -frames:v 1 "$work/$look.png"
  convert "$work/$look.png" -crop 480x320+560+300 +repage -strip "PNG24:docs/images/look-$look.png"
done
echo "wrote docs/images/look-sharp.png, docs/images/look-crt.png"
