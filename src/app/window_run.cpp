#include "app/window_run.h"

#ifdef VORTEX_HAVE_WINDOW

#include <ostream>
#include <string>

#include "app/run.h"
#include "export/screenshot.h"
#include "platform/sdl/sdl_host.h"

namespace vortex::app {

int run_in_window(const Options& options, std::ostream& out, std::ostream& err) {
  // F12 writes into the working directory and tells on out what it wrote, on err why not.
  const auto take_screenshot = [&options, &out, &err](const gfx::Screen& shown,
                                                      std::uint64_t tick) {
    std::string report;
    if (exporting::write_screenshot(shown, tick, options.shot_size, ".", &report)) {
      out << report << std::endl;
    } else {
      err << "vortex: " << report << '\n';
    }
  };
  std::string error;
  std::string note;
  platform::WindowSettings window = options.window;
  window.x_window = options.window_id.value_or(0);
  std::unique_ptr<platform::SdlHost> host =
      platform::open_window(window, take_screenshot, &error, &note);
  if (!host) {
    err << "vortex: " << error << '\n';
    return 1;
  }
  if (!note.empty()) err << "vortex: " << note << '\n';
  // The window closes, and the display returns to how it was, when the host goes.
  return run(options, *host, out, err);
}

}  // namespace vortex::app

#endif
