#!/usr/bin/env bash
# Seeking in the window on a virtual X display, driven with xdotool as a watcher would: paused,
# every seek (Left, Right, Page Up, Page Down, Home, '.', ',') lands on the picture on display
# during the tick T the F12 screenshot is named by (`vortex --png-at T`'s), in every scene;
# a step forward then back gives the same picture; Pause toggles; the title names the scene,
# the time and the pause; switches of full screen with no window manager keep the title, F12
# and the picture at one tick; SIGTERM while paused ends the run; the window never opens larger
# than the display, and --integer-scale picks whole multiples near the 4:3 shape, each said in one
# line.
#   tests/platform/window_seek_test.sh VORTEX
# With WINDOW_SHOTS=DIR a screenshot of the display, paused in the torus, is kept in DIR.
set -euo pipefail
[[ -n "${WINDOW_TRACE:-}" ]] && set -x
vortex="$1"
for tool in Xvfb import xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done

# shellcheck source=x_display.sh
source "$(dirname "$0")/x_display.sh"
start_display 1280x1024

# shellcheck source=window_driver.sh
source "$(dirname "$0")/window_driver.sh"

# The screenshot is the picture on display during its tick, --png-at's of the same tick.
expect_png_at() {
  ((tick >= 0)) || return 0
  "$vortex" --png-at "$tick" "$scratch/ref.png" >/dev/null
  cmp -s "$shot" "$scratch/ref.png" || fail "$1: the picture at tick $tick is not --png-at $tick's"
}

echo "-- paused, seeks across every scene land on --png-at of their tick"
start --start-at face
key Pause
shoot_after Home
[[ "$tick" == 0 ]] || fail "Home: tick $tick"
starts=()
for scene in 2 3 4 5 6 7 8; do
  shoot_after Next
  starts+=("$tick")
  expect_png_at "scene $scene, its start"
  shoot_after period  # the first picture the scene draws
  expect_png_at "scene $scene, a tick after its start"
  shoot_after comma comma  # the last of the scene before
  expect_png_at "scene $scene, a tick before its start"
  shoot_after period
done
[[ "${starts[*]}" == "73 486 656 996 1053 1229 1739" ]] || fail "scene starts ${starts[*]}"
shoot_after Next  # none after the finale: the run stays paused where it is
((tick == 1739)) || fail "Page Down in the finale went to $tick"
shoot_after Right Right Right Right Right Right Right Right Right
((tick == 1886)) || fail "Right in the finale went to $tick, not the last tick, 1886"
expect_png_at "the end"
shoot_after Prior Prior Prior
expect_png_at "three scenes back"
shoot_after Left
expect_png_at "5 s back"
for step in "spiral 200" "torus 600" "particles 1500"; do
  read -r name at <<<"$step"
  shoot_after Home
  while ((tick + 91 <= at)); do shoot_after Right; done
  expect_png_at "$name, sought with Right"
done

echo "-- a step forward then back gives the same picture"
shoot_after period
first="$shot" first_tick="$tick"
expect_png_at "a step"
shoot_after period
((tick == first_tick + 1)) || fail "'.' went from $first_tick to $tick"
shoot_after comma
((tick == first_tick)) || fail "',' came back to $tick, not $first_tick"
cmp -s "$shot" "$first" || fail "forward then back: not the same picture"

echo "-- the title, and Pause toggling"
sleep 1.1
[[ "$(title)" == "vortex — particles 1:2"*" (paused)" ]] || fail "title while paused: $(title)"
if [[ -n "${WINDOW_SHOTS:-}" ]]; then
  shoot_after Home Next Next period
  mkdir -p "$WINDOW_SHOTS" && import -window root "$WINDOW_SHOTS/paused-torus.png"
  cp "$shot" "$WINDOW_SHOTS/"
fi
shoot_after
paused_at="$tick"
sleep 0.3
shoot_after
((tick == paused_at)) || fail "paused, the clock moved from $paused_at to $tick"
shoot_after Pause
sleep 0.5
shoot_after
((tick > paused_at + 5)) || fail "Pause did not resume: tick $tick after $paused_at"
sleep 1.1
[[ "$(title)" != *"(paused)"* ]] || fail "title after resuming: $(title)"
shoot_after Pause
paused_at="$tick"
sleep 0.3
shoot_after
((tick == paused_at)) || fail "Pause again: the clock moved from $paused_at to $tick"

echo "-- SIGTERM while paused"
kill -TERM "$pid"
# (10 s at the most, for a sanitized build on a busy machine)
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
status=0
if kill -0 "$pid" 2>/dev/null; then
  fail "vortex still runs 10 s after SIGTERM while paused"
  kill -KILL "$pid"
fi
wait "$pid" || status=$?
[[ "$status" == 143 ]] || fail "status $status after SIGTERM while paused"

echo "-- switches of full screen with no window manager: the title, F12 and the picture keep to the tick"
# Each switch waits a tenth of a second for a window manager that never answers; a clock that
# ran on meanwhile left the picture behind the tick for good, further with every switch.
# (A busy machine can leave the picture behind by itself: a few tries.)
for speed in 1 4; do
  matched=""
  for attempt in 1 2 3; do
    start --speed "$speed" --start-at tick:300
    sleep 0.5
    for _ in 1 2 3 4 5 6; do key f; sleep 0.15; done
    key space
    await_title "*paused)" || fail "--speed $speed: space did not pause after the switches"
    shoot_after
    title_tick="$(title | sed -n 's/.* tick \([0-9]*\) (paused)$/\1/p')"
    stop_run
    "$vortex" --png-at "$tick" "$scratch/ref.png" >/dev/null
    if [[ "$title_tick" == "$tick" ]] && cmp -s "$shot" "$scratch/ref.png"; then
      matched=yes
      break
    fi
  done
  [[ -n "$matched" ]] || fail "--speed $speed: after six switches the title said tick $title_tick, F12 named $tick and its picture is not --png-at $tick's"
done

echo "-- window sizes on a 1280x1024 display"
geometry() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
for case in "--scale 8|1280x960|vortex: --scale 8 (2560x1920) is larger than the display's 1280x1024; playing at --scale 4" \
  "--integer-scale|960x800|vortex: --integer-scale: a 960x800 window, 3x4 whole multiples, pixels 1.33 times as tall as wide, the nearest to 1.2 within --scale 3 on this display (5x6 at --scale 5 is exact)" \
  "--scale 2|640x480|"; do
  IFS='|' read -r options size note <<<"$case"
  read -r -a args <<<"$options"
  start "${args[@]}"
  # The window is placed and its note said soon after the start (later in a sanitized build).
  for _ in $(seq 100); do
    [[ "$(geometry)" == "$size" && (-z "$note" || -s "$scratch/err") ]] && break
    sleep 0.1
  done
  [[ "$(geometry)" == "$size" ]] || fail "$options: a $(geometry) window, not $size"
  [[ "$(head -1 "$scratch/err")" == "$note" ]] || fail "$options: said '$(cat "$scratch/err")'"
  kill -TERM "$pid"
  wait "$pid" || true
done

if ((failures)); then
  echo "window seek checks: $failures FAILED" >&2
  exit 1
fi
echo "window seek checks passed"
