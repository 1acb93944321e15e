#include "app/output_check.h"

#include <csignal>
#include <ostream>

#include "services/stop_request.h"

namespace vortex::app {

int checked_output_status(int status, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out || status != 0) return status;
  // Its reader has gone: the broken pipe is a stop.
  if (services::stop_request() == SIGPIPE) {
    err << "vortex: stopped by SIGPIPE\n";
    return 128 + SIGPIPE;
  }
  err << "vortex: cannot write the standard output\n";
  return 1;
}

}  // namespace vortex::app
