// The video export lives in a module of its own, which alone links FFmpeg's libraries
// (dozens of shared libraries, about 40 ms of start-up): a run that makes no video, a window
// and --version load none of them. The program loads the module the first time a video is
// made (module_loader.h); a program that has the video export linked in (the tests) uses that
// instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/output_file.h"
#include "export/video_format.h"

namespace vortex::exporting {

// What the module is asked to make.
struct VideoRequest {
  std::string path;
  VideoSettings settings;
  std::function<void(std::uint64_t tick)> progress;  // told each frame's end as it is encoded
  HeldTargetPtr held = nullptr;  // path's target as the check before the run found it, if held
};

// The name of the module's file, and of the one function it exports.
inline constexpr const char* kVideoModuleFile = "vortex-video.so";
inline constexpr const char* kVideoModuleEntry = "vortex_make_video_export";

// The module's entry: a new video export for the request, owned by the caller.
using VideoModuleEntry = Export* (*)(const VideoRequest& request);

// The video export. When the module cannot be loaded, an export that fails as it opens,
// "cannot write PATH: the video export cannot be loaded (...)", so that the run ends before it
// starts, as for any output that cannot be written.
std::unique_ptr<Export> make_video_export(const VideoRequest& request);

}  // namespace vortex::exporting
