#include "app/window_run.h"

#ifdef VORTEX_HAVE_WINDOW

#include <ostream>
#include <string>

#include "app/run.h"
#include "platform/sdl/sdl_host.h"

namespace vortex::app {

int run_in_window(const Options& options, std::ostream& out, std::ostream& err) {
  std::string error;
  WindowOptions window = options.window;
  window.x_window = options.window_id.value_or(0);
  std::unique_ptr<platform::SdlHost> host = platform::open_window(window, &error);
  if (!host) {
    err << "vortex: " << error << '\n';
    return 1;
  }
  // The window closes, and the display returns to how it was, when the host goes.
  return run(options, *host, out, err);
}

}  // namespace vortex::app

#endif
