// A module of the program's version whose entries make nothing, as one built against other
// declarations might: the program must say so rather than use the null it returns. Installed
// as either module, it has the entry the program looks for.
#include "app/window_module.h"
#include "export/module_file.h"
#include "export/video_module.h"

VORTEX_MODULE_VERSION_NOTE(VORTEX_VERSION);

extern "C" __attribute__((visibility("default"))) vortex::exporting::Export*
vortex_make_video_export(const vortex::exporting::VideoRequest& /*request*/) {
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) vortex::demo::PlayerHost* vortex_open_window(
    const vortex::app::WindowRequest& /*request*/, std::string* /*error*/, std::string* /*note*/) {
  return nullptr;
}
