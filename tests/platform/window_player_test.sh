#!/usr/bin/env bash
# The window's player keys on a virtual X display, driven with xdotool: every key changes the
# state it names (pause with Space, k, p and Pause, other keys leaving a pause alone; the seeks
# of each size and the digits; the speed; full screen with f and a double-click; q ends the
# run); a pause while playing at tick T and a seek to T give F12 files of one name and one
# picture, the frames export's tick-T.png; the on-screen display shows in a capture of the
# screen (in a window and in a run started full screen), fades, is never in F12's file, and
# --no-osd has none; --speed 4 plays a stretch in a
# quarter of its time with the whole run's ticks; --screenshot-dir; the minimum size in the
# window's X size hints.
#   tests/platform/window_player_test.sh VORTEX
# With WINDOW_SHOTS=DIR the captures of the display with the on-screen display are kept in DIR.
set -euo pipefail
[[ -n "${WINDOW_TRACE:-}" ]] && set -x
vortex="$1"
for tool in Xvfb import convert compare xdotool xprop xev; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done

# shellcheck source=x_display.sh
source "$(dirname "$0")/x_display.sh"
# shellcheck source=window_driver.sh
source "$(dirname "$0")/window_driver.sh"
start_display 1280x1024


echo "-- the pause keys toggle; other keys, the speed keys and the seeks leave a pause"
start --start-at face
await_title "vortex — face *" || fail "title: $(title)"
for k in space k p Pause; do
  key "$k"
  await_title "*paused)" || fail "$k did not pause: $(title)"
  key "$k"
  await_title "vortex — face *:?? / 1:43" || fail "$k did not play on: $(title)"
done
key space
await_title "*paused)" || fail "space did not pause"
for k in a Return F1 bracketright 1; do key "$k"; done
sleep 0.3
[[ "$(title)" == *"(paused)" ]] || fail "a key that is not a pause key ended the pause: $(title)"
[[ "$(title)" == *" · 2× · tick "* ]] || fail "] did not double the speed: $(title)"

echo "-- the seeks of each size and the digits"
shoot_after Home
((tick == 0)) || fail "Home: tick $tick"
for step in "shift+Right 18" "Right 109" "Up 1201" "shift+Left 1183" "Down 91" "3 566" "9 1698" "0 0" "End 0"; do
  read -r k want <<<"$step"
  shoot_after "$k"
  ((tick == want)) || fail "$k went to $tick, not $want"
done
[[ "$(title)" == *"(paused)" ]] || fail "the seeks ended the pause: $(title)"

echo "-- the speed keys"
for step in "bracketright 4×" "bracketright 4×" "bracketleft 2×" "bracketleft 1×" "bracketleft 0.5×" \
  "bracketleft 0.25×" "bracketleft 0.25×" "BackSpace 1×"; do
  read -r k want <<<"$step"
  key "$k"
  if [[ "$want" == "1×" ]]; then
    await_title "vortex — opening 0:00 / 1:43 · tick 0 (paused)" || fail "$k: $(title), not at 1×"
  else
    await_title "* · $want · *" || fail "$k: $(title), not at $want"
  fi
done

echo "-- full screen: f and a double-click, the pause as it was"
# With no window manager on the display, a switch shows as the request to one: a client
# message _NET_WM_STATE to the root window.
# (xev takes the root's substructure redirection too, as a window manager would, and leaves
# windows mapped later unshown: it goes once these checks are done.)
xev -root -event substructure >"$scratch/xev" 2>/dev/null &
xev_pid=$!
pids+=("$xev_pid")
sleep 0.3
switches() { grep -c "(_NET_WM_STATE)" "$scratch/xev" || true; }
# Does the action, then waits up to 5 s for a switch to be asked for.
expect_switch() {
  local before
  before="$(switches)"
  "${@:2}"
  for _ in $(seq 100); do
    (($(switches) > before)) && return 0
    sleep 0.05
  done
  fail "$1 asked for no switch of full screen"
}
double_click() { xdotool click --repeat 2 --delay 60 1; }
xdotool mousemove --window "$window" 100 100
sleep 0.3
expect_switch "f" key f
expect_switch "f again" key f
expect_switch "a double-click" double_click
sleep 0.6
# A single click pauses and plays on; the first click of a double-click is undone.
before="$(switches)"
xdotool click 1
await_title "vortex — * / 1:43" || fail "a click did not play on: $(title)"
sleep 0.8
(($(switches) == before)) || fail "a single click switched full screen"
xdotool click 1
await_title "*paused)" || fail "a click did not pause: $(title)"
sleep 0.8
paused_title="$(title)"
expect_switch "a second double-click" double_click
sleep 0.3
[[ "$(title)" == "$paused_title" ]] || fail "a double-click did not leave the pause at its tick: $(title), not $paused_title"
kill "$xev_pid"
wait "$xev_pid" 2>/dev/null || true

echo "-- the minimum size is in the window's size hints"
xprop -id "$window" WM_NORMAL_HINTS | grep -q "program specified minimum size: 320 by 240" ||
  fail "no minimum size hint: $(xprop -id "$window" WM_NORMAL_HINTS)"

echo "-- the on-screen display: on the screen, fading to the pause's mark, never in F12's file"
shoot_after 3
capture "$scratch/osd.png"
((tick == 566)) || fail "3 went to $tick"
seek_ink="$(white_pixels "$scratch/osd.png")"
((seek_ink > 100)) || fail "no on-screen display in a capture after a seek"
(($(white_pixels "$shot") == 0)) || fail "the on-screen display is in F12's file"
[[ -n "${WINDOW_SHOTS:-}" ]] && mkdir -p "$WINDOW_SHOTS" && cp "$scratch/osd.png" "$WINDOW_SHOTS/osd-seek.png"
sleep 2.5
capture "$scratch/faded.png"
mark_ink="$(white_pixels "$scratch/faded.png")"
((mark_ink > 0 && mark_ink * 2 < seek_ink)) ||
  fail "paused, the display faded to $mark_ink white pixels, not a small mark (the seek's text had $seek_ink)"
key space
sleep 2.5
capture "$scratch/faded.png"
(($(white_pixels "$scratch/faded.png") == 0)) || fail "the on-screen display did not fade once playing"
key space

echo "-- q ends the run, paused, with status 0"
key_ending q
status=0
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
wait "$pid" || status=$?
[[ "$status" == 0 ]] || fail "status $status after q"

# (With no window manager on the virtual display the window keeps its size; the display is
# drawn over the picture in the same way whatever the output's size.)
echo "-- the on-screen display in a run started full screen"
start --fullscreen --start-at face
# A window opened full screen may be made again a while later (slowly in a sanitized build):
# the one there after a second.
sleep 1
window="$(xdotool search --onlyvisible --pid "$pid" --class vortex 2>/dev/null | tail -1 || true)"
[[ -n "$window" ]] || { fail "no window full screen"; window=0; }
key space
shoot_after 3
capture "$scratch/osd-full.png"
(($(white_pixels "$scratch/osd-full.png") > 100)) || fail "no on-screen display in a run started full screen"
[[ -n "${WINDOW_SHOTS:-}" ]] && cp "$scratch/osd-full.png" "$WINDOW_SHOTS/osd-full-screen.png"
stop_run

echo "-- --no-osd shows none"
start --no-osd --start-at face
key space
shoot_after 3
capture "$scratch/none.png"
(($(white_pixels "$scratch/none.png") == 0)) || fail "--no-osd: an on-screen display"
stop_run

echo "-- a pause while playing at T and a seek to T: one name, one picture, the frames' tick-T.png"
"$vortex" --frames "$scratch/frames" >/dev/null
# The frames file showing during tick T: the last one from a tick not later than T.
frame_at() {
  local t="$1" best="" k
  for f in "$scratch"/frames/tick-*.png; do
    k="$(basename "$f" .png)"
    k="$((10#${k#tick-}))"
    ((k <= t)) && best="$f"
  done
  echo "$best"
}
# A run that falls behind the tick (a busy machine) draws other pictures than a whole run's, so
# a scene of light drawing, and a few tries.
for scene in spiral bath; do
  matched=""
  for attempt in 1 2 3; do
    start --start-at "$scene"
    sleep 1.5
    key space
    await_title "*paused)" || fail "space did not pause in the $scene"
    shoot_after
    paused_shot="$shot" paused_tick="$tick"
    shoot_after Right Left
    ((tick == paused_tick)) || fail "$scene: Right, Left went to $tick, not $paused_tick"
    [[ "$(basename "$shot")" == "$(basename "$paused_shot" .png)-1.png" ]] ||
      fail "$scene: the second shot of tick $tick is $(basename "$shot")"
    stop_run
    if cmp -s "$shot" "$paused_shot" && same_pixels "$paused_shot" "$(frame_at "$paused_tick")"; then
      matched=yes
      break
    fi
    rm -f "$scratch"/vortex-tick-*.png
  done
  [[ -n "$matched" ]] ||
    fail "$scene: the pause at $paused_tick, the seek to it and the frames' $(basename "$(frame_at "$paused_tick")") are not one picture"
done

echo "-- --screenshot-dir, and F12's picture 4:3 in pixels without --shot-size"
mkdir "$scratch/shots here"
default_shots=1 start --screenshot-dir "$scratch/shots here" --start-at torus
shoot_after
[[ "$shot" == "$scratch/shots here/vortex-tick-"*.png && -f "$shot" ]] || fail "--screenshot-dir: wrote $shot"
[[ "$(file -b "$shot")" == "PNG image data, 1600 x 1200,"* ]] || fail "F12's default picture: $(file -b "$shot")"
stop_run

echo "-- --speed 4: the finale in a quarter of its time, tick for tick"
(cd "$scratch" && "$vortex" --speed 4 --timing --start-at finale >/dev/null 2>"$scratch/timing") || fail "--speed 4 run failed"
row="$(grep '^timing: finale' "$scratch/timing" || true)"
read -r _ _ ticks headless _ <<<"$row"
wall="$(awk '{ for (i = 1; i <= NF; ++i) if ($i == "s" && $(i+1) ~ /^[0-9.]+$/ && $(i+2) == "s") print $(i+1) }' <<<"$row")"
[[ "$ticks" == "$headless" ]] || fail "--speed 4: the finale took $ticks ticks, a whole run $headless"
grep -q "every scene took its headless ticks" "$scratch/timing" || fail "--speed 4: $(tail -1 "$scratch/timing")"
# The ticks at 18.2 a second would take ticks * 54.93 ms.
awk -v w="$wall" -v t="$ticks" 'BEGIN { full = t * 65536 / 1193182; exit !(w >= 0.24 * full && w <= 0.5 * full) }' ||
  fail "--speed 4: the finale's $ticks ticks took $wall s"

if ((failures)); then
  echo "window player checks: $failures FAILED" >&2
  exit 1
fi
echo "window player checks passed"
