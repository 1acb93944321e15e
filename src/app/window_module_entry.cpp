// The one function the window module exports (see window_module.h), built into the module with
// the window's own sources.
#include "app/window_module.h"
#include "export/module_file.h"

// The version the program checks before it loads the module.
VORTEX_MODULE_VERSION_NOTE(VORTEX_VERSION);

extern "C" __attribute__((visibility("default"))) vortex::demo::PlayerHost* vortex_open_window(
    const vortex::app::WindowRequest& request, std::string* error, std::string* note) {
  return vortex::platform::open_window(request.settings, request.take_screenshot, error, note)
      .release();
}
