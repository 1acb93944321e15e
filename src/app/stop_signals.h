// SIGINT and SIGTERM end a run in order: the handler only asks the run to stop
// (services/stop_request.h); the run unwinds at its next wait, the display is restored, the
// unfinished exports are removed, and the program exits with 128 + the signal's number. A
// broken pipe (SIGPIPE: the reader of the standard output has gone) stops the run the same
// way, and a file-size limit (SIGXFSZ) makes the write fail instead of killing the program.
#pragma once

namespace vortex::app {

// Installs the handlers for SIGINT and SIGTERM, SIGPIPE and SIGXFSZ. SIGINT and SIGTERM each
// handle their first signal only: a second one, while the run is still unwinding, ends the
// program at once. Every broken pipe is handled, as the writes on the way out meet it again.
void install_stop_signals();

}  // namespace vortex::app
