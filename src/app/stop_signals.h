// SIGINT and SIGTERM end a run in order: the handler only asks the run to stop
// (services/stop_request.h); the run unwinds at its next wait, the display is restored, the
// unfinished exports are removed, and the program exits with 128 + the signal's number.
#pragma once

#include <string>

namespace vortex::app {

// Installs the handlers for SIGINT and SIGTERM. Each handles its first signal only: a second
// one, while the run is still unwinding, ends the program at once.
void install_stop_signals();

// The exit status after a stop by the signal: 128 + its number (130 for SIGINT, 143 for
// SIGTERM).
int stop_exit_status(int signal);

// "SIGINT", "SIGTERM", or "signal N" for any other.
std::string signal_name(int signal);

}  // namespace vortex::app
