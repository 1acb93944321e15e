#!/usr/bin/env bash
# The screensaver mode on a virtual X display: vortex draws into a window another program made
# (as the X screensaver makes one for its programs), given by --window-id or by the
# XSCREENSAVER_WINDOW variable. Screenshots of the root window show the grey opening
# letterboxed at 4:3 in the window, black bars beside or above and below it, and nothing of
# the window's own red background left; after the window is resized the picture fits its new
# shape; SIGTERM ends the program at once, and the window itself stays. A window destroyed
# under it, and a window id that names no window, are one line and status 1.
#   tests/platform/screensaver_test.sh VORTEX X_TEST_WINDOW
# With SCREENSAVER_SHOTS=DIR the screenshots are kept in DIR.
set -euo pipefail
vortex="$1"
make_window="$2"
for tool in Xvfb import convert xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done

# shellcheck source=x_display.sh
source "$(dirname "$0")/x_display.sh"
start_display 800x600

# The colour at x,y of the root window's screenshot $1, as RRGGBB.
colour_at() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}
shoot() { import -window root "$1"; }
grey=AAAAAA  # colour 7 of the default palette, (42, 42, 42) of 63
black=000000

# Waits until the window of size $1x$2 at the top left shows the grey opening letterboxed
# (points inside the picture grey, points in the bars black), at most 6 s; leaves the last
# screenshot in $3.
wait_for_letterbox() {
  local width="$1" height="$2" shot="$3" pw ph x0 y0
  # The largest 4:3 rectangle that fits, centred.
  if ((width * 3 > height * 4)); then
    ph=$height pw=$((height * 4 / 3))
  else
    pw=$width ph=$((width * 3 / 4))
  fi
  x0=$(((width - pw) / 2)) y0=$(((height - ph) / 2))
  local inside=("$((width / 2)) $((height / 2))" "$((x0 + 3)) $((y0 + 3))"
    "$((x0 + pw - 4)) $((y0 + ph - 4))")
  local outside=()
  if ((x0 > 4)); then outside+=("2 $((height / 2))" "$((width - 3)) $((height / 2))"); fi
  if ((y0 > 4)); then outside+=("$((width / 2)) 2" "$((width / 2)) $((height - 3))"); fi
  for _ in $(seq 30); do
    shoot "$shot"
    local good=1 point
    for point in "${inside[@]}"; do [[ "$(colour_at "$shot" $point)" == "$grey" ]] || good=0; done
    for point in "${outside[@]}"; do [[ "$(colour_at "$shot" $point)" == "$black" ]] || good=0; done
    if ((good)); then
      # Nothing of the window's red background is left.
      if convert "$shot" -crop "${width}x$height+0+0" -format %c histogram:info:- |
        grep -qi '#FF0000'; then
        fail "red left in the ${width}x$height window"
      fi
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Ends vortex ($1) with SIGTERM: it must be gone soon (10 s at the most, for a sanitized build
# on a busy machine), with the status and the one line of a stop; the window ($2) must still be
# there.
stop_and_check() {
  local pid="$1" window="$2" status=0
  kill -TERM "$pid"
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "vortex still runs 10 s after SIGTERM"
    kill -KILL "$pid"
  fi
  wait "$pid" || status=$?
  [[ "$status" == 143 ]] || fail "status $status after SIGTERM"
  xwininfo -id "$window" >/dev/null 2>&1 || fail "the window $window was destroyed"
}

"$make_window" 500 300 >"$scratch/window" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$scratch/window" ]] && break; sleep 0.05; done
window="$(cat "$scratch/window")"
[[ -n "$window" ]] || { echo "the test window did not open" >&2; exit 1; }

echo "-- --window-id $window: a 500x300 window, then resized to 300x500"
"$vortex" --window-id "$window" >"$scratch/out" 2>"$scratch/err" &
pid=$!
pids+=("$pid")
wait_for_letterbox 500 300 "$scratch/wide.png" ||
  fail "no letterboxed grey opening in the 500x300 window (see $(colour_at "$scratch/wide.png" 250 150))"
xdotool windowsize "$window" 300 500
wait_for_letterbox 300 500 "$scratch/tall.png" ||
  fail "no letterboxed grey opening after the resize to 300x500"
[[ "$(colour_at "$scratch/tall.png" 400 300)" == "$black" ]] || fail "drawing outside the window"
stop_and_check "$pid" "$window"
grep -qx "vortex: stopped by SIGTERM" "$scratch/err" || fail "stderr: $(cat "$scratch/err")"
[[ ! -s "$scratch/out" ]] || fail "stdout: $(cat "$scratch/out")"

# As the X screensaver runs it: the variable and the command of its configuration file.
config="$(dirname "$0")/../../data/xscreensaver/vortex.xml"
read -r -a config_args <<<"$(sed -n 's/.*<command arg="\([^"]*\)".*/\1/p' "$config")"
echo "-- XSCREENSAVER_WINDOW=$window vortex ${config_args[*]}"
xdotool windowsize "$window" 400 400
XSCREENSAVER_WINDOW="$window" "$vortex" "${config_args[@]}" >"$scratch/out" 2>"$scratch/err" &
pid=$!
pids+=("$pid")
wait_for_letterbox 400 400 "$scratch/square.png" ||
  fail "no letterboxed grey opening in the 400x400 window of XSCREENSAVER_WINDOW"
stop_and_check "$pid" "$window"

echo "-- the window destroyed under it"
"$make_window" 320 240 >"$scratch/doomed" &
doomed_pid=$!
pids+=("$doomed_pid")
for _ in $(seq 100); do [[ -s "$scratch/doomed" ]] && break; sleep 0.05; done
doomed="$(cat "$scratch/doomed")"
"$vortex" --window-id "$doomed" >"$scratch/out" 2>"$scratch/err" &
pid=$!
pids+=("$pid")
wait_for_letterbox 320 240 "$scratch/doomed.png" || fail "no picture in the window to destroy"
kill -TERM "$doomed_pid"
status=0
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && { fail "vortex still runs 10 s after its window went"; kill -KILL "$pid"; }
wait "$pid" || status=$?
[[ "$status" == 1 ]] || fail "status $status after the window went"
# One line, whichever request met the missing window first (BadDrawable, BadWindow).
[[ "$(wc -l <"$scratch/err")" == 1 ]] && grep -qx "vortex: the X window cannot be drawn in: Bad.*" "$scratch/err" ||
  fail "after the window went: $(cat "$scratch/err")"

echo "-- a window that is not there"
status=0
"$vortex" --window-id 0x7ffffff >"$scratch/out" 2>"$scratch/err" || status=$?
[[ "$status" == 1 ]] || fail "status $status for a window that is not there"
[[ "$(cat "$scratch/err")" == "vortex: cannot draw into the X window 0x7ffffff (no such window on the X display)" ]] ||
  fail "for a window that is not there: $(cat "$scratch/err")"

# SCREENSAVER_SHOTS=DIR keeps the last screenshots of each check there, to look at.
if [[ -n "${SCREENSAVER_SHOTS:-}" ]]; then
  mkdir -p "$SCREENSAVER_SHOTS" && cp "$scratch"/*.png "$SCREENSAVER_SHOTS/"
fi
if ((failures)); then
  echo "screensaver checks: $failures FAILED" >&2
  exit 1
fi
echo "screensaver checks passed"
