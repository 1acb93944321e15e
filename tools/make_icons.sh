#!/usr/bin/env bash
# Makes the application icons in data/icons/ from one of the demo's own pictures: the face at
# tick 700, taken by the program's --png-at, shown at the display's 4:3 shape (each pixel a
# 5x6 block), cut to the square around the face and scaled down to each icon size. The lines
# of the face are one pixel wide, so the smaller sizes have their levels stretched to stay
# visible. Needs ImageMagick's convert.
#   tools/make_icons.sh [VORTEX]    VORTEX: the program to take the picture with (build/vortex)
set -euo pipefail
cd "$(dirname "$0")/.."
vortex="${1:-build/vortex}"
sizes=(16 22 24 32 48 64 128 256 512)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$vortex" --png-at 700 "$work/face.png" >/dev/null
convert "$work/face.png" -filter point -resize 1600x1200! -crop 1200x1200+252+0 +repage \
  "$work/square.png"
mkdir -p data/icons
for size in "${sizes[@]}"; do
  convert "$work/square.png" -filter Lanczos -resize "${size}x${size}" -auto-level -strip \
    "PNG32:data/icons/${size}.png"
done
echo "wrote data/icons/{$(IFS=,; echo "${sizes[*]}")}.png"
