// The standard output is the trace's file when it is redirected: a write that failed there
// (a full disk, a closed pipe) must not pass for a complete run.
#pragma once

#include <iosfwd>

namespace vortex::app {

// Flushes out; if it failed and the run had succeeded, says so in one line on err and
// returns 1, or 141 when its reader had gone (SIGPIPE); otherwise returns status as it is.
int checked_output_status(int status, std::ostream& out, std::ostream& err);

}  // namespace vortex::app
