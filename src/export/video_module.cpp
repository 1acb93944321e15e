#include "export/video_module.h"

#include "export/module_loader.h"

// Defined only where the video export is linked in (video_module_entry.cpp): the tests.
extern "C" vortex::exporting::Export* vortex_make_video_export(
    const vortex::exporting::VideoRequest& request) __attribute__((weak));

namespace vortex::exporting {
namespace {

// Fails as it opens, with the reason the module could not be loaded.
class UnavailableExport final : public Export {
 public:
  UnavailableExport(const std::string& path, const std::string& reason) {
    fail(path, "the video export cannot be loaded (" + reason + ")");
  }
  void open() override { check(); }
  void finish(std::uint64_t /*end_tick*/, const gfx::Screen& /*screen*/) override { check(); }
};

}  // namespace

std::unique_ptr<Export> make_video_export(const VideoRequest& request) {
  std::string reason;
  VideoModuleEntry entry = &vortex_make_video_export;
  if (entry == nullptr) {
    entry = reinterpret_cast<VideoModuleEntry>(
        load_module_entry(kVideoModuleFile, kVideoModuleEntry, &reason));
  }
  if (entry == nullptr) return std::make_unique<UnavailableExport>(request.path, reason);
  Export* video = entry(request);
  if (video == nullptr) {
    return std::make_unique<UnavailableExport>(
        request.path, std::string(kVideoModuleFile) + " made no video export");
  }
  return std::unique_ptr<Export>(video);
}

}  // namespace vortex::exporting
