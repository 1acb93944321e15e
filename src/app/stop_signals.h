// The signals that stop a run, and the ways the process makes sure a stop is honoured.
//
// SIGINT, SIGTERM, SIGHUP (a closed terminal or ssh session), SIGQUIT, SIGUSR1 and SIGUSR2
// end a run in order: the handler only asks the run to stop (services/stop_request.h); the run
// unwinds at its next wait, the display is restored, the unfinished exports are removed, and
// the program exits with 128 + the signal's number. SIGINT, SIGQUIT and SIGHUP inherited as
// ignored stay ignored, as the shell leaves them for a background job or nohup. A broken pipe
// (SIGPIPE: the reader of the standard output has gone) stops the run the same way, and a
// file-size limit (SIGXFSZ) makes the write fail instead of killing the program.
//
// A run stuck inside a library call (an X connection that never answers) cannot look at the
// request. A watchdog thread, woken by the signal, gives the run a little under a second; then,
// or at once on a second stop signal, it removes what the unfinished exports made, prints the
// stop's line and ends the process with the same status. Where no thread can start, the run
// goes on without it: every stop is still honoured at the run's next wait.
#pragma once

#include <csignal>

namespace vortex::app {

// The stop signals a run obeys, each with the status 128 + its number.
inline constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGTERM};

// Installs the handlers for the stop signals, SIGPIPE and SIGXFSZ, and starts the watchdog.
void install_stop_signals();

// Whether the caller is the one to print the stop's line: once the watchdog runs, true once,
// for the run or for the watchdog, whichever comes first, so that the line is printed once.
bool claim_stop_line() noexcept;

// The program is ending by itself: the watchdog no longer acts, and its thread ends.
void stand_down_watchdog() noexcept;

}  // namespace vortex::app
