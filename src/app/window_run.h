// The demo played in a window, in builds that have the window host.
#pragma once

#include <iosfwd>

#include "app/options.h"

namespace vortex::app {

#ifdef VORTEX_HAVE_WINDOW
// Opens the window, plays the demo in it and closes it. With no display: the host's one-line
// error on err and status 1.
int run_in_window(const Options& options, std::ostream& out, std::ostream& err);
#endif

}  // namespace vortex::app
