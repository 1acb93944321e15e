// A video module of the program's version whose entry makes no export, as one built against
// other declarations might: the program must say so rather than use the null it returns.
#include "export/module_file.h"
#include "export/video_module.h"

VORTEX_MODULE_VERSION_NOTE(VORTEX_VERSION);

extern "C" __attribute__((visibility("default"))) vortex::exporting::Export*
vortex_make_video_export(const vortex::exporting::VideoRequest& /*request*/) {
  return nullptr;
}
