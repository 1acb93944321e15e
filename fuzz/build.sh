#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into fuzz/out/ (or the directory given): fuzz_drawing over the graphics surface, fuzz_options
# over the command-line parser. Only the code under test carries coverage instrumentation; the
# harness and its rule checks are sanitized but not traced, so they do not steer the fuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/fuzz/out}"
cxx="${CXX_FUZZ:-clang++-14}"
if ! command -v "$cxx" >/dev/null; then
  echo "$cxx is missing (apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi
mkdir -p "$out"

# The program's version, as CMake gives it to the program and its video module.
version="$(sed -n 's/^project(vortex VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
# The video is linked in, as in the tests.
common=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fno-sanitize-recover=all
        -Wall -Wextra -Wpedantic -I"$root/src" -I"$root/fuzz"
        -DVORTEX_MODULE_DIR='""' -DVORTEX_VERSION="\"$version\"")
traced=("${common[@]}" -fsanitize=fuzzer-no-link,address,undefined)
harness=("${common[@]}" -fsanitize=address,undefined)
# shellcheck disable=SC2207
libs=($(pkg-config --libs libavcodec libavformat libavutil libpng zlib libdeflate))

# build_target NAME HARNESS SOURCES... [-- SUPPORT...]: the sources carry coverage; the support
# code after "--" (what they call into but is not under test) is sanitized but not traced.
build_target() {
  local name="$1" main="$2"
  shift 2
  local objects="$out/obj/$name"
  mkdir -p "$objects"
  local list=() flags=("${traced[@]}") jobs=()
  for source in "$@"; do
    if [ "$source" = "--" ]; then
      flags=("${harness[@]}")
      continue
    fi
    local object="$objects/$(basename "$(dirname "$source")")-$(basename "$source" .cpp).o"
    "$cxx" "${flags[@]}" -c "$source" -o "$object" &
    jobs+=($!)
    list+=("$object")
  done
  "$cxx" "${harness[@]}" -c "$main" -o "$objects/harness.o"
  for job in "${jobs[@]}"; do wait "$job"; done
  "$cxx" -fsanitize=fuzzer,address,undefined "$objects/harness.o" "${list[@]}" "${libs[@]}" \
    -o "$out/$name"
}

build_target fuzz_drawing "$root/fuzz/fuzz_drawing.cpp" "$root"/src/gfx/*.cpp &
drawing=$!
# The parser checks output paths with the writer's rules and names the scenes from their table,
# so the rest of the program's code links in, untraced.
parser=("$root/src/app/options.cpp" "$root/src/app/option_values.cpp" "$root/src/app/help_text.cpp"
        "$root/src/services/moment.cpp" "$root/src/platform/watching.cpp")
support=()
for source in "$root"/src/{gfx,services,demo,export}/*.cpp; do
  [ "$source" = "$root/src/services/moment.cpp" ] || support+=("$source")
done
build_target fuzz_options "$root/fuzz/fuzz_options.cpp" "${parser[@]}" -- "${support[@]}" &
options=$!
wait "$drawing"
wait "$options"
