#!/usr/bin/env bash
# Builds the demo's core with its trace program (tools/core_trace.cpp, the C++ standard library
# alone) statically with Debian's cross compilers, runs each build under qemu-user and the
# page's module in node, and compares each whole trace with tests/data/reference-trace.txt.
# Prints one line per architecture, "ARCH: exact" or the first line that differs, and fails
# on any difference. The builds go in build-architectures/ (or $ARCH_BUILD_DIR); the page's
# module is web/build.sh's, in build-web/.
#   scripts/check-architectures.sh [ARCH...]   only these (arm64 armhf i386 i386-sse ppc64el
#                                              s390x riscv64 wasm32), all by default
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${ARCH_BUILD_DIR:-$root/build-architectures}"
reference="$root/tests/data/reference-trace.txt"

# Debian's name of each architecture, its compiler's triplet and qemu-user's name for it, and
# the flags of a variant (i386-sse: i386's floating point in SSE registers instead of x87's).
declare -A triplet=(
  [arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [i386]=i686-linux-gnu
  [i386-sse]=i686-linux-gnu [ppc64el]=powerpc64le-linux-gnu [s390x]=s390x-linux-gnu
  [riscv64]=riscv64-linux-gnu
)
declare -A qemu=(
  [arm64]=aarch64 [armhf]=arm [i386]=i386 [i386-sse]=i386 [ppc64el]=ppc64le [s390x]=s390x
  [riscv64]=riscv64
)
declare -A variant=([i386-sse]="-msse2 -mfpmath=sse")
all=(arm64 armhf i386 i386-sse ppc64el s390x riscv64 wasm32)
arches=("${all[@]}")
(($# == 0)) || arches=("$@")
for arch in "${arches[@]}"; do
  [[ "$arch" == wasm32 || -n "${triplet[$arch]:-}" ]] || {
    echo "check-architectures.sh: no architecture '$arch' (one of ${all[*]})" >&2
    exit 2
  }
done

"$root/scripts/install-deps.sh" architectures

# The core, the headless host and the trace program: the same sources and the same numeric
# flags as the program's own build.
cd "$root"
sources=(src/gfx/*.cpp src/services/*.cpp src/demo/*.cpp src/platform/headless_host.cpp
  tools/core_trace.cpp src/export/trace.cpp src/export/export.cpp)
flags="-std=c++20 -O2 -DNDEBUG -ffp-contract=off -fno-fast-math -Isrc"

# The builds share the machine: a few compiler jobs each.
jobs=$(($(nproc) / ${#arches[@]}))
((jobs >= 1)) || jobs=1

mkdir -p "$work"
# Builds and runs one architecture; its trace in $work/ARCH.trace, what went wrong in ARCH.err.
run_arch() {
  local arch=$1 dir="$work/$1"
  if [[ "$arch" == wasm32 ]]; then
    # Brought up to date (nothing to do when the browser test has just built it).
    JOBS=$jobs "$root/web/build.sh" >"$dir.build" 2>&1 || {
      echo "the build failed: $(grep -m1 -i error "$dir.build" || tail -1 "$dir.build")" >"$dir.err"
      : >"$dir.trace"
      return
    }
    node "$root/web/test/whole_trace.mjs" "$root/build-web" >"$dir.trace" 2>"$dir.err"
    return
  fi
  local cxx="${triplet[$arch]}-g++" runner="qemu-${qemu[$arch]}-static"
  local arch_flags="$flags ${variant[$arch]:-}"
  command -v "$runner" >/dev/null || runner="qemu-${qemu[$arch]}"
  mkdir -p "$dir"
  # One object per source, rebuilt when its source is newer; the headers are few and shared,
  # so any header newer than the program rebuilds everything.
  local objects=() newest_header
  newest_header=$(find src -name '*.h' -newer "$dir/core_trace" 2>/dev/null | head -1 || true)
  [[ -f "$dir/core_trace" && -z "$newest_header" ]] || rm -f "$dir"/*.o
  for source in "${sources[@]}"; do objects+=("$dir/$(echo "$source" | tr / _).o"); done
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
    object="$0/$(echo "$1" | tr / _).o"
    [ "$object" -nt "$1" ] || exec $2 $3 -c "$1" -o "$object"' "$dir" {} "$cxx" "$arch_flags" \
    >"$dir.build" 2>&1 &&
    $cxx -static -pthread -o "$dir/core_trace" "${objects[@]}" >>"$dir.build" 2>&1 || {
    echo "the build failed: $(grep -m1 -i error "$dir.build" || head -1 "$dir.build")" >"$dir.err"
    : >"$dir.trace"
    return
  }
  "$runner" "$dir/core_trace" >"$dir.trace" 2>"$dir.err" || true
}

# The first line where a trace leaves the reference, or nothing when it is the reference.
first_difference() {
  awk 'NR == FNR { ref[FNR] = $0; n = FNR; next }
       { if (!(FNR in ref) || ref[FNR] != $0) { printf "line %d is \"%s\", the reference \"%s\"\n",
           FNR, $0, (FNR in ref ? ref[FNR] : "(nothing)"); found = 1; exit } m = FNR }
       END { if (!found && m < n)
               printf "the trace ends after line %d, the reference goes on: \"%s\"\n", m, ref[m + 1] }' \
    "$reference" "$1"
}

start=$SECONDS
for arch in "${arches[@]}"; do run_arch "$arch" & done
wait

status=0
for arch in "${arches[@]}"; do
  difference=$(first_difference "$work/$arch.trace")
  if [[ -z "$difference" ]]; then
    echo "$arch: exact"
  else
    status=1
    problem=$(head -1 "$work/$arch.err" 2>/dev/null || true)
    echo "$arch: $difference${problem:+ ($problem)}"
  fi
done
echo "architectures: ${#arches[@]} checked in $((SECONDS - start)) s"
exit $status
