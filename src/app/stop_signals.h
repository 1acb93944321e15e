// SIGINT and SIGTERM end a run in order: the handler only asks the run to stop
// (services/stop_request.h); the run unwinds at its next wait, the display is restored, the
// unfinished exports are removed, and the program exits with 128 + the signal's number.
#pragma once

namespace vortex::app {

// Installs the handlers for SIGINT and SIGTERM. Each handles its first signal only: a second
// one, while the run is still unwinding, ends the program at once.
void install_stop_signals();

}  // namespace vortex::app
