#!/usr/bin/env bash
# The monitor's look in the window on a virtual X display: in a window of 1440 lines auto shows
# it (400 scan lines down the picture, about as bright as the sharp picture), the
# key c goes to crt, sharp and back to auto; so does a window of 1200 lines, while the default
# window of 720 is sharp under auto and shows the look with --look crt; F12's file is the same
# picture whatever the look.
#   tests/platform/window_look_test.sh VORTEX
# With WINDOW_SHOTS=DIR the captures are kept in DIR.
set -euo pipefail
[[ -n "${WINDOW_TRACE:-}" ]] && set -x
vortex="$1"
for tool in Xvfb import convert compare xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done

# shellcheck source=x_display.sh
source "$(dirname "$0")/x_display.sh"
# shellcheck source=window_driver.sh
source "$(dirname "$0")/window_driver.sh"
start_display 1920x1440

capture() {
  sleep 0.4  # the picture after the key, presented
  import -window root "$1"
  [[ -n "${WINDOW_SHOTS:-}" ]] && cp "$1" "$WINDOW_SHOTS/$(basename "$1")"
  return 0
}
stop_run() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# The mean of the picture's light (linear, 0 to 1) in a region WxH+X+Y.
mean_light() { convert "$1" -crop "$2" +repage -colorspace RGB -format '%[fx:mean]' info:; }
# The rows where the brightness of a band of columns, going down the region, rises through the
# mean of the 18 rows around it (5 scan lines at 1440 rows, 6 at 1200): one per scan line where
# the lines show, at most one per screen row's edge in a sharp picture.
line_count() {
  convert "$1" -crop "$2" +repage -colorspace gray -scale "1x$(cut -dx -f2 <<<"${2%%+*}")!" \
    -depth 16 txt:- |
    awk -F'[(),]' 'NR > 1 { v[n++] = $3 } END {
      for (i = 0; i < n; ++i) {
        a = i < 9 ? 0 : i - 9; if (a + 18 > n) a = n - 18
        s = 0; for (j = a; j < a + 18; ++j) s += v[j]; m[i] = s / 18
      }
      for (i = 1; i < n; ++i) if (v[i - 1] < m[i - 1] && v[i] >= m[i]) c++
      print c + 0 }'
}
same_pixels() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == 0 ]]; }

# A window as large as the display (full screen on a display with no window manager keeps the
# window's size on Xvfb).
echo "-- a window of 1920x1440: auto shows the monitor's look; c switches crt, sharp, auto"
start --scale 6 --no-osd
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
key space
await_title "*paused)" || fail "space did not pause: $(title)"
shoot_after
auto_shot="$shot"
capture "$scratch/look-auto-full.png"
key c
capture "$scratch/look-crt-full.png"
key c
shoot_after
sharp_shot="$shot"
capture "$scratch/look-sharp-full.png"
key c
capture "$scratch/look-auto-again.png"
stop_run

# The whole picture: 1920x1440 at 0,0, the opening's grey from top to bottom.
((WIDTH == 1920 && HEIGHT == 1440)) || fail "--scale 6 on a 1920x1440 display: ${WIDTH}x${HEIGHT}"
lines="$(line_count "$scratch/look-auto-full.png" 400x1440+760+0)"
((lines >= 395 && lines <= 405)) || fail "auto at 1440 lines: $lines scan lines, not 400"
sharp_lines="$(line_count "$scratch/look-sharp-full.png" 400x1440+760+0)"
((sharp_lines < 200)) || fail "sharp at 1440 lines: $sharp_lines rises of brightness, like scan lines"
same_pixels "$scratch/look-auto-full.png" "$scratch/look-crt-full.png" ||
  fail "c from auto at 1440 lines changed the picture (auto is crt there)"
same_pixels "$scratch/look-auto-full.png" "$scratch/look-auto-again.png" ||
  fail "c three times did not come back to auto"
crt_light="$(mean_light "$scratch/look-crt-full.png" 1920x1440+0+0)"
sharp_light="$(mean_light "$scratch/look-sharp-full.png" 1920x1440+0+0)"
awk -v c="$crt_light" -v s="$sharp_light" 'BEGIN { exit !(s > 0.01 && c > 0.97 * s && c < 1.03 * s) }' ||
  fail "the look's mean light $crt_light against the sharp picture's $sharp_light"
cmp -s "$auto_shot" "$sharp_shot" || fail "F12 wrote another picture under the look than sharp"

echo "-- a window of 1200 lines shows the look under auto; the default one of 720 is sharp"
window_picture() {  # options, capture file
  start --no-osd "${@:1:$#-1}"
  sleep 1
  key space
  await_title "*paused)" || fail "space did not pause: $(title)"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  capture "${!#}"
  stop_run
}
window_picture --scale 5 "$scratch/window-1200.png"
band="400x${HEIGHT}+$((X + WIDTH / 2 - 200))+${Y}"
window_lines="$(line_count "$scratch/window-1200.png" "$band")"
((HEIGHT == 1200 && window_lines >= 395 && window_lines <= 405)) ||
  fail "auto in a window ${WIDTH}x${HEIGHT}: $window_lines scan lines, not 400"
window_picture "$scratch/window-auto.png"
window_picture --look sharp "$scratch/window-sharp.png"
window_picture --look crt "$scratch/window-crt.png"
((HEIGHT == 720)) || fail "the default window is ${WIDTH}x${HEIGHT}"
same_pixels "$scratch/window-auto.png" "$scratch/window-sharp.png" || fail "auto at 720 lines is not sharp"
same_pixels "$scratch/window-crt.png" "$scratch/window-sharp.png" && fail "--look crt at 720 lines is sharp"

if ((failures)); then
  echo "window look checks: $failures FAILED" >&2
  exit 1
fi
echo "window look checks passed"
