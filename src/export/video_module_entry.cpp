// The one function the video module exports (see video_module.h).
#include "export/module_file.h"
#include "export/video_exporter.h"
#include "export/video_module.h"

// The version the program checks before it loads the module.
VORTEX_MODULE_VERSION_NOTE(VORTEX_VERSION);

// Builds the exporter from the request, attaches the progress callback if one is set, and releases
// it to the caller; C linkage keeps the name that kVideoModuleEntry spells.
extern "C" __attribute__((visibility("default"))) vortex::exporting::Export*
vortex_make_video_export(const vortex::exporting::VideoRequest& request) {
  auto video = std::make_unique<vortex::exporting::VideoExporter>(request.path, request.settings,
                                                                  request.held);
  if (request.progress) video->set_progress(request.progress);
  return video.release();
}
