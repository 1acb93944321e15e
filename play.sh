#!/usr/bin/env bash
# Installs what is missing, builds vortex and plays the demo in a window. The caller's working
# directory stays the program's, so F12's screenshots land where the caller is.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target vortex
exec "$here/build/vortex" "$@"
