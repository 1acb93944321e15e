#include "app/output_check.h"

#include <ostream>

namespace vortex::app {

int checked_output_status(int status, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out || status != 0) return status;
  err << "vortex: cannot write the standard output\n";
  return 1;
}

}  // namespace vortex::app
