#!/bin/bash
# The whole demo to .mp4 with `vortex --video`, beside the way before it: `vortex --frames`
# then the ffmpeg recipe the README gave (scaled by 5x6 blocks, libx264 at its defaults). Times
# each and measures each video's quality against the exact pictures (a lossless export).
# The ffmpeg program is only the yardstick here; vortex does not run it.
#   tools/video_timing.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
command -v ffmpeg >/dev/null || { echo "video_timing.sh: ffmpeg is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -I"$root/src" -I"$root/tests/export" "$root/tools/video_psnr.cpp" \
  "$root/src/gfx/picture_scaler.cpp" "$root/src/gfx/display_colour.cpp" \
  $(pkg-config --cflags --libs libavformat libavcodec libswscale libavutil) -o "$work/video_psnr"
seconds() { local start=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $start" | bc; }
"$build/vortex" --video "$work/exact.mkv" >/dev/null
t_video=$(seconds "$build/vortex" --video "$work/vortex.mp4")
t_frames=$(seconds "$build/vortex" --frames "$work/frames")
t_ffmpeg=$(seconds ffmpeg -y -f concat -i "$work/frames/frames.txt" \
  -vf "scale=1600:1200:flags=neighbor" -pix_fmt yuv420p "$work/recipe.mp4")
printf 'vortex --video demo.mp4: %.1f s, %d bytes\n' "$t_video" "$(stat -c %s "$work/vortex.mp4")"
printf 'vortex --frames + ffmpeg: %.1f s + %.1f s = %.1f s, %d bytes\n' "$t_frames" "$t_ffmpeg" \
  "$(echo "$t_frames + $t_ffmpeg" | bc)" "$(stat -c %s "$work/recipe.mp4")"
"$work/video_psnr" "$work/exact.mkv" "$work/vortex.mp4"
"$work/video_psnr" "$work/exact.mkv" "$work/recipe.mp4"
