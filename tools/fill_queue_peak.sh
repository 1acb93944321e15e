#!/usr/bin/env bash
# Builds tools/fill_queue_peak.cpp against the core sources and runs it: the queue use of every
# flood fill of a whole headless run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"${CXX:-g++}" -std=c++20 -O2 -ffp-contract=off -I"$root/src" "$root/tools/fill_queue_peak.cpp" \
  "$root"/src/gfx/*.cpp "$root"/src/services/*.cpp "$root"/src/demo/*.cpp \
  "$root/src/platform/headless_host.cpp" \
  -Wl,--wrap=_ZN6vortex3gfx10flood_fillERNS0_6ScreenEffii -o "$out/fill_queue_peak"
"$out/fill_queue_peak"
