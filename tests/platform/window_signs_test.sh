#!/usr/bin/env bash
# What the window shows and answers beyond the seeks, on a virtual X display driven with
# xdotool: '?' and F1 show the keys over the picture until pressed again, and F12 then still
# writes the picture alone (--png-at's of the tick after); the media Play/Pause key pauses; the
# on-screen display lies inside the picture, near its top-left corner, in windows of other
# shapes (between bars); in full screen Escape leaves full screen and a second one ends the run,
# and q ends it at once; the window's class is the desktop entry's StartupWMClass whatever the
# program's file is called, and the window has the demo's icon.
#   tests/platform/window_signs_test.sh VORTEX
# With WINDOW_SHOTS=DIR the captures of the key help and of the windows of other shapes are
# kept in DIR.
set -euo pipefail
[[ -n "${WINDOW_TRACE:-}" ]] && set -x
vortex="$1"
# shellcheck source=x_display.sh
source "$(dirname "$0")/x_display.sh"
# shellcheck source=window_driver.sh
source "$(dirname "$0")/window_driver.sh"
require_tools Xvfb import convert compare xdotool xprop xev
start_display 1280x1024
keep() { [[ -z "${WINDOW_SHOTS:-}" ]] || { mkdir -p "$WINDOW_SHOTS" && cp "$1" "$WINDOW_SHOTS/$2"; }; }

echo "-- ? and F1 show the keys until pressed again; F12 writes the picture alone"
start --start-at face
key space
await_title "*paused)" || fail "space did not pause"
shoot_after 3
capture "$scratch/seek.png"
line_ink="$(white_pixels "$scratch/seek.png")"
key question
sleep 0.3
capture "$scratch/keys.png"
keep "$scratch/keys.png" keys.png
keys_ink="$(white_pixels "$scratch/keys.png")"
# A line of 17 characters against some fifteen lines of up to 38.
((keys_ink > 8 * line_ink)) || fail "? showed $keys_ink white pixels, a line of display $line_ink"
sleep 2.5
capture "$scratch/keys-later.png"
(($(white_pixels "$scratch/keys-later.png") == keys_ink)) || fail "the keys did not stay on the picture"
key F1
sleep 0.3
capture "$scratch/no-keys.png"
hidden_ink="$(white_pixels "$scratch/no-keys.png")"
((hidden_ink * 2 < line_ink)) || fail "F1 did not hide the keys: $hidden_ink white pixels"
key F1
sleep 0.3
capture "$scratch/keys-again.png"
(($(white_pixels "$scratch/keys-again.png") == keys_ink)) || fail "F1 did not show the keys"
shoot_after
"$vortex" --png-at "$((tick + 1))" "$scratch/ref.png" >/dev/null
same_pixels "$shot" "$scratch/ref.png" || fail "with the keys shown, F12 at $tick is not --png-at $((tick + 1))'s"

echo "-- the media Play/Pause key"
key XF86AudioPlay
await_title "vortex — face *:?? / 1:43" || fail "Play/Pause did not play on: $(title)"
key XF86AudioPlay
await_title "*paused)" || fail "Play/Pause did not pause: $(title)"

echo "-- the display lies inside the picture, between bars"
# The ink's bounding box within the window's capture, against the 4:3 picture that the window
# of that size letterboxes or pillarboxes.
for shape in 1200x500 600x900 1000x750; do
  width="${shape%x*}" height="${shape#*x}"
  xdotool windowsize "$window" "$width" "$height"
  sleep 0.3
  key Right  # a seek, which the display names
  sleep 0.3
  import -window "$window" "$scratch/shape.png"
  keep "$scratch/shape.png" "display-$shape.png"
  if ((width * 3 > height * 4)); then
    pw=$((height * 4 / 3)) ph="$height"
  else
    pw="$width" ph=$((width * 3 / 4))
  fi
  px=$(((width - pw) / 2)) py=$(((height - ph) / 2))
  box="$(convert "$scratch/shape.png" -alpha off -fill black +opaque '#FFFFFF' -format '%@' info:)"
  IFS='x+' read -r bw bh bx by <<<"$box"
  ((bw > 20 && bh > 5)) || fail "$shape: no display ($box)"
  ((bx >= px && by >= py && bx + bw <= px + pw && by + bh <= py + ph)) ||
    fail "$shape: the display at $box is not inside the picture at ${pw}x$ph+$px+$py"
  ((bx - px <= 24 && by - py <= 24)) ||
    fail "$shape: the display at $box is not at the top left of the picture at ${pw}x$ph+$px+$py"
done
stop_run

echo "-- in full screen Escape leaves it and a second one ends the run; q ends it at once"
switches() { grep -c "(_NET_WM_STATE)" "$scratch/xev" || true; }
start --fullscreen --start-at face
# (xev takes the root's substructure redirection, as a window manager would: once the window
# is mapped, with no window manager a switch shows as the request to one.)
xev -root -event substructure >"$scratch/xev" 2>/dev/null &
xev_pid=$!
pids+=("$xev_pid")
sleep 0.5
key Escape
for _ in $(seq 100); do (($(switches) > 0)) && break; sleep 0.05; done
(($(switches) > 0)) || fail "Escape in full screen asked for no switch"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "Escape in full screen ended the run"
key_ending Escape
expect_end "a second Escape, in the window,"
kill "$xev_pid"
wait "$xev_pid" 2>/dev/null || true
start --fullscreen --start-at face
sleep 0.5
key_ending q
expect_end "q in full screen"

echo "-- the desktop knows the window: its class and its icon"
entry="$(dirname "$0")/../../data/org.vortexdemo.vortex.desktop"
class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[[ -n "$class" ]] || fail "the desktop entry has no StartupWMClass"
ln -s "$vortex" "$scratch/demo-under-another-name"
vortex_file="$vortex"
vortex="$scratch/demo-under-another-name"
start --start-at face
vortex="$vortex_file"
xprop -id "$window" WM_CLASS | grep -qx "WM_CLASS(STRING) = \"$class\", \"$class\"" ||
  fail "the window's class is not the desktop entry's $class: $(xprop -id "$window" WM_CLASS)"
# (The icon comes once the renderer is made, a while after the window shows in a sanitized
# build.)
icon=""
for _ in $(seq 50); do
  xprop -id "$window" _NET_WM_ICON | grep -q "Icon (64 x 64)" && icon=yes && break
  sleep 0.1
done
[[ -n "$icon" ]] || fail "the window has no 64x64 icon"
stop_run

if ((failures)); then
  echo "window signs checks: $failures FAILED" >&2
  exit 1
fi
echo "window signs checks passed"
