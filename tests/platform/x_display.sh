# Shared by the tests that play in a window on a virtual X display (sourced, not run): a
# scratch directory, the programs started on the display (killed in reverse order at the end,
# the display last), a failure count, and the display itself.
#   start_display WIDTHxHEIGHT
scratch="$(mktemp -d)"
pids=()
cleanup() {  # the programs on the display first, then the display
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Ends the test at once when a tool it drives the display with is missing.
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
  done
}

# A display of its own: Xvfb picks a free number and writes it to the descriptor. Without
# -noreset the server starts over each time its last client leaves, as a test's windows do
# between runs, and closes the connections it is given meanwhile: the next window would find
# no display.
start_display() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset \
    3>"$scratch/display" 2>"$scratch/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.05; done
  [[ -s "$scratch/display" ]] || { cat "$scratch/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$scratch/display")"
  unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY SDL_VIDEODRIVER
  # A sanitized build's leak check looks past the system libraries that SDL opens the display
  # with (their stacks need the slow unwinder to be told apart).
  if [[ -n "${ASAN_OPTIONS:-}" ]]; then
    local here
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    export LSAN_OPTIONS="suppressions='$here/display_leaks.supp':print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
  fi
}
