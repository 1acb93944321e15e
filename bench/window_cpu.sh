#!/usr/bin/env bash
# The window's CPU over a whole run against its floor (vortex_window_floor: the same pictures
# at the same ticks, made beforehand, only presented), each on a virtual X display of its own.
# Each round runs the two side by side, alternating which one starts first, and prints both
# CPU times (user + system) and their ratio, the floor's also with the CPU of the demo's own
# drawing added (a headless run, which the floor makes first to learn the pictures); the
# last line gives the ratios of the sums.
#
#   bench/window_cpu.sh BUILD_DIR [ROUNDS] [-- VORTEX_OPTIONS...]    (default 1 round)
set -euo pipefail
build=${1:?usage: window_cpu.sh BUILD_DIR [ROUNDS] [-- VORTEX_OPTIONS...]}
rounds=${2:-1}
shift $(($# >= 2 ? 2 : 1))
[[ "${1:-}" == "--" ]] && shift
vortex_options=("$@")
for tool in Xvfb /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "window_cpu.sh: $tool is needed" >&2; exit 2; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of its own for each of the two programs.
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/$1" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$scratch/$1" ]] && break; sleep 0.05; done
  [[ -s "$scratch/$1" ]] || { echo "window_cpu.sh: Xvfb did not start" >&2; exit 1; }
}
start_display window
start_display floor
unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_RENDER_DRIVER

run_window() {
  DISPLAY=":$(cat "$scratch/window")" /usr/bin/time -f '%U %S' -o "$scratch/window.cpu" \
    "$build/vortex" "${vortex_options[@]}" >/dev/null 2>"$scratch/window.log" </dev/null
}
run_floor() {
  DISPLAY=":$(cat "$scratch/floor")" "$build/vortex_window_floor" >"$scratch/floor.out"
}

total_window=0
total_floor=0
total_demo=0
for round in $(seq "$rounds"); do
  if ((round % 2)); then
    run_window & w=$!; run_floor & f=$!
  else
    run_floor & f=$!; run_window & w=$!
  fi
  wait "$w" || { echo "window_cpu.sh: the window run failed" >&2; cat "$scratch/window.log" >&2; exit 1; }
  wait "$f" || { echo "window_cpu.sh: the floor run failed" >&2; exit 1; }
  window=$(awk '{printf "%.3f", $1 + $2}' "$scratch/window.cpu")
  floor=$(awk '{print $(NF-1)}' "$scratch/floor.out")
  demo=$(awk '{print $(NF-4)}' "$scratch/floor.out")
  echo "round $round: window ${window} s; floor ${floor} s presenting, the demo's drawing ${demo} s ($(cat "$scratch/floor.out"))" \
    "; window / floor $(awk -v a="$window" -v b="$floor" 'BEGIN {printf "%.2f", a / b}')," \
    "window / (floor + drawing) $(awk -v a="$window" -v b="$floor" -v c="$demo" 'BEGIN {printf "%.2f", a / (b + c)}')"
  total_window=$(awk -v a="$total_window" -v b="$window" 'BEGIN {print a + b}')
  total_floor=$(awk -v a="$total_floor" -v b="$floor" 'BEGIN {print a + b}')
  total_demo=$(awk -v a="$total_demo" -v b="$demo" 'BEGIN {print a + b}')
done
awk -v a="$total_window" -v b="$total_floor" -v c="$total_demo" \
  'BEGIN {printf "window / floor CPU: %.2f; window / (floor + the demo'"'"'s drawing): %.2f\n", a / b, a / (b + c)}'
