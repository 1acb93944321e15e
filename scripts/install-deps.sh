#!/usr/bin/env bash
# Installs the Debian packages vortex needs, if any are missing.
#   scripts/install-deps.sh        what building and playing needs
#   scripts/install-deps.sh test   also what the whole test suite needs (browser build,
#                                  headless Chromium, sanitizers, fuzzers, valgrind, the
#                                  ffmpeg program that the frames' documented recipe runs and
#                                  that decodes the native look for the page's test)
#   scripts/install-deps.sh architectures
#                                  what scripts/check-architectures.sh needs: Debian's cross
#                                  compilers, qemu-user and the browser build's tools (the
#                                  test set has them too)
#   scripts/install-deps.sh bench  also the yardstick of tools/gif_size.sh (gifsicle; the
#                                  ffmpeg program of tools/video_timing.sh is the test set's)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev libdeflate-dev libcli11-dev
  libavcodec-dev libavformat-dev libavutil-dev
)
architectures=(
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-powerpc64le-linux-gnu
  g++-s390x-linux-gnu g++-riscv64-linux-gnu qemu-user-static
  emscripten node-acorn node-pako nodejs
)
if [[ "${1:-}" == "architectures" ]]; then
  packages=("${architectures[@]}")
fi
if [[ "${1:-}" == "test" || "${1:-}" == "bench" ]]; then
  packages+=("${architectures[@]}")
  packages+=(
    libgif-dev libswscale-dev libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool imagemagick
    desktop-file-utils appstream lintian dpkg-dev file libxml2-utils
    clang-14 libclang-rt-14-dev valgrind
    chromium ffmpeg
  )
fi
if [[ "${1:-}" == "bench" ]]; then
  packages+=(gifsicle)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ "$(id -u)" -eq 0 ]] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
