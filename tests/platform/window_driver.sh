# Shared by the tests that drive the program's window with xdotool as a watcher would (sourced
# after x_display.sh, with $vortex the program): start it, press its keys, take F12's
# screenshots and read its title.

# Starts vortex with the given options in the scratch directory (F12 writes there, the raw
# 320x200 picture that --png-at writes, unless default_shots is set); sets pid and window.
start() {
  local shots=(--shot-size 320x200)
  [[ -n "${default_shots:-}" ]] && shots=()
  (cd "$scratch" && exec "$vortex" "${shots[@]}" "$@" >"$scratch/out" 2>"$scratch/err") &
  pid=$!
  pids+=("$pid")
  # The window SDL opens first may make way for another as the renderer is chosen: the one
  # that has stood for a moment and shows.
  window="" previous=""
  for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --pid "$pid" --class vortex 2>/dev/null | tail -1 || true)"
    [[ -n "$window" && "$window" == "$previous" ]] && break
    previous="$window"
    sleep 0.2
  done
  [[ -n "$window" ]] || { cat "$scratch/err" >&2; display_state >&2; echo "no window" >&2; exit 1; }
}

# What became of the display, for a run that found none: whether its server still runs, and
# the end of its log.
display_state() {
  kill -0 "${pids[0]}" 2>/dev/null && echo "the display $DISPLAY still runs" ||
    echo "the display $DISPLAY has ended"
  tail -n 5 "$scratch/xvfb.log" 2>/dev/null || true
}

# Ends the run started last, as a stop signal does.
stop_run() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Waits up to 5 s for the run started last to end after what ($1) should end it, and checks
# that it ended with status 0.
expect_end() {
  local status=0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1 did not end the run"
    stop_run
  else
    wait "$pid" || status=$?
    [[ "$status" == 0 ]] || fail "status $status after $1"
  fi
}

key() { xdotool key --window "$window" "$@"; }
# Presses a key that ends the run. The window may be gone before the key is released; the
# release then goes to the display itself, or the server would go on repeating the key into
# the next window to take the focus.
key_ending() {
  key "$1" || true
  xdotool keyup "$1"
}

# Presses the keys, then F12; sets shot to the picture written and tick to the tick in its name.
shoot_after() {
  local before after line
  before="$(wc -l <"$scratch/out")"
  for k in "$@"; do key "$k"; sleep 0.05; done
  key F12
  for _ in $(seq 100); do
    after="$(wc -l <"$scratch/out")"
    ((after > before)) && break
    sleep 0.02
  done
  line="$(tail -1 "$scratch/out")"
  shot="$(sed -n 's/^wrote \(.*vortex-tick-[0-9]*\(-[0-9]*\)\?\.png\).*/\1/p' <<<"$line")"
  [[ "$shot" == /* ]] || shot="$scratch/$shot"
  tick="$(sed -n 's/^wrote .*vortex-tick-0*\([0-9][0-9]*\).*/\1/p' <<<"$line")"
  [[ -n "$tick" && -f "$shot" ]] || { fail "no screenshot after $*: $line"; tick=-1; }
}

# The number of pure white pixels in a picture: the on-screen display's ink, which the demo's
# palette never gives (its brightest colour is 125, 255, 255).
white_pixels() {
  convert "$1" -alpha off -fill black +opaque '#FFFFFF' -fill white -opaque '#FFFFFF' \
    -format '%[fx:round(mean*w*h)]' info:
}
capture() { import -window root "$1"; }
same_pixels() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == 0 ]]; }

title() { xprop -id "$window" _NET_WM_NAME | sed 's/^[^"]*"\(.*\)"$/\1/'; }

# Waits up to 5 s for the title to match the pattern.
await_title() {
  for _ in $(seq 100); do
    # shellcheck disable=SC2053
    [[ "$(title)" == $1 ]] && return 0
    sleep 0.05
  done
  return 1
}
