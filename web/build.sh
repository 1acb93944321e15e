#!/usr/bin/env bash
# Builds the browser version with Emscripten into build-web/ and gathers the page in web/dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Emscripten's JavaScript tools need acorn, which Debian ships outside Node's own search path.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# The packaged cache holds the prebuilt system libraries; a user who cannot write it gets a
# cache of their own in the build tree that reuses them.
system_cache=/usr/share/emscripten/cache
if [[ -z "${EM_CACHE:-}" && -d "$system_cache" && ! -w "$system_cache" ]]; then
  export EM_CACHE="$root/build-web/em-cache"
  mkdir -p "$EM_CACHE"
  for entry in "$system_cache"/*; do
    name=$(basename "$entry")
    [[ "$name" == cache.lock ]] && continue
    [[ -e "$EM_CACHE/$name" ]] || ln -s "$entry" "$EM_CACHE/$name"
  done
fi

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j"${JOBS:-8}" --target vortex_web

# The screenshot's compression: zlib's own deflate in JavaScript (Debian's node-pako), which
# makes the bytes zlib makes for the window's file.
pako=/usr/share/nodejs/pako/dist/pako_deflate.min.js
if [[ ! -f "$pako" ]]; then
  echo "web/build.sh: $pako is missing: scripts/install-deps.sh test installs node-pako" >&2
  exit 1
fi

mkdir -p web/dist
cp build-web/vortex.js build-web/vortex.wasm "$pako" web/dist/
cp web/index.html web/vortex_page.js web/media_session.js web/vortex_states.js web/favicon.svg web/manifest.webmanifest \
   web/service_worker.js web/dist/
# The installed app's icons: the desktop's.
cp data/icons/256.png web/dist/icon-256.png
cp data/icons/512.png web/dist/icon-512.png
echo "web/dist: $(ls web/dist | tr '\n' ' ')"
