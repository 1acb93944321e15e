#!/usr/bin/env bash
# Installs what is missing, builds vortex and plays the demo in a window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target vortex
exec build/vortex "$@"
