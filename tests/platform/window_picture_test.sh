#!/usr/bin/env bash
# The window's picture is the whole picture of the frame on show after a run of changes: the
# window draws again only the rows that changed, and the rows the on-screen display covered
# once it shrinks or goes. In a window of whole multiples (960x600, each screen pixel a 3x3
# block, and 640x400 after a resize) the capture of the window must equal F12's picture and
# --png-at's, enlarged, everywhere but under the pause's mark: after playing with the display
# over the changing picture, after the pause's longer text fades to the mark, after a seek,
# after the key help goes and after a resize.
#   tests/platform/window_picture_test.sh VORTEX
# With WINDOW_SHOTS=DIR the captures are kept in DIR.
set -euo pipefail
[[ -n "${WINDOW_TRACE:-}" ]] && set -x
vortex="$1"
# shellcheck source=x_display.sh
source "$(dirname "$0")/x_display.sh"
# shellcheck source=window_driver.sh
source "$(dirname "$0")/window_driver.sh"
require_tools Xvfb import convert compare xdotool xprop
start_display 1280x1024

capture_window() {
  import -window "$window" "$1"
  [[ -z "${WINDOW_SHOTS:-}" ]] || { mkdir -p "$WINDOW_SHOTS" && cp "$1" "$WINDOW_SHOTS/"; }
  return 0
}
# The bounding box (WxH+X+Y) of the pixels in which the capture differs from the 320x200
# picture enlarged by pixel repetition to the capture's size; empty when none differ.
differences() {
  local size
  size="$(convert "$1" -format '%wx%h' info:)"
  convert "$2" -filter point -resize "$size!" "$scratch/enlarged.png"
  compare "$1" "$scratch/enlarged.png" -compose src -highlight-color white -lowlight-color black \
    "$scratch/diff.png" 2>/dev/null || true
  convert "$scratch/diff.png" -format '%@' info: | grep -v '^0x0' || true
}
# Fails unless the capture ($1) is the picture ($2) everywhere but inside the pause's mark: a
# box at the picture's top-left corner at most $3 pixels wide and 60 tall. Sets box to the
# differences' bounding box.
expect_picture() {
  box="$(differences "$1" "$2")"
  local bw bh bx by
  IFS='x+' read -r bw bh bx by <<<"${box:-0x0+0+0}"
  [[ -n "$box" ]] || fail "$4: no pause mark in the window"
  ((bx + bw <= $3 && by + bh <= 60)) || fail "$4: the window differs from the picture in $box"
}

echo "-- 960x600: playing under the display, a pause, its text fading to the mark"
start --integer-scale --aspect square --scale 3 --start-at spiral
eval "$(xdotool getwindowgeometry --shell "$window")"
((WIDTH == 960 && HEIGHT == 600)) || fail "the window is ${WIDTH}x${HEIGHT}, not 960x600"
sleep 1
key bracketright  # the display names the speed over the changing picture
sleep 0.8
key space
await_title "*paused)" || fail "space did not pause: $(title)"
shoot_after
capture_window "$scratch/paused.png"
paused_box="$(differences "$scratch/paused.png" "$shot")"
IFS='x+' read -r pw _ px _ <<<"${paused_box:-0x0+0+0}"
# The mark is narrower than the pause's text: the columns between are where the picture must
# come back once the text goes.
mark_width=$((px + pw - 40))
((mark_width > 60)) || fail "the pause's text covers too little ($paused_box) to see it go"
sleep 2.5
capture_window "$scratch/faded.png"
expect_picture "$scratch/faded.png" "$shot" "$mark_width" "paused at $tick, the text faded"

echo "-- a seek while paused, and the key help shown and hidden over it"
shoot_after Right
"$vortex" --png-at "$tick" "$scratch/ref.png" >/dev/null 2>&1
same_pixels "$shot" "$scratch/ref.png" || fail "F12 after a seek to $tick is not --png-at $tick's picture"
sleep 2.5
capture_window "$scratch/sought.png"
expect_picture "$scratch/sought.png" "$scratch/ref.png" "$mark_width" "a seek to $tick"
key question
sleep 0.4
key question
sleep 0.4
capture_window "$scratch/keys-gone.png"
expect_picture "$scratch/keys-gone.png" "$scratch/ref.png" "$mark_width" "the key help gone"

echo "-- a resize to 640x400, then a seek there"
xdotool windowsize "$window" 640 400
sleep 0.5
shoot_after Right
sleep 2.5
capture_window "$scratch/resized.png"
[[ "$(convert "$scratch/resized.png" -format '%wx%h' info:)" == 640x400 ]] ||
  fail "the window did not become 640x400"
expect_picture "$scratch/resized.png" "$shot" "$mark_width" "a seek to $tick at 640x400"
stop_run

if ((failures)); then
  echo "window picture checks: $failures FAILED" >&2
  exit 1
fi
echo "window picture checks passed"
