#include "export/video_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

// Defined only where the video export is linked in (video_module_entry.cpp): the tests.
extern "C" vortex::exporting::Export* vortex_make_video_export(
    const vortex::exporting::VideoRequest& request) __attribute__((weak));

// Where an install puts the module, from the program's directory (set by the build); a build
// that gives none looks beside the program alone.
#ifndef VORTEX_VIDEO_MODULE_DIR
#define VORTEX_VIDEO_MODULE_DIR ""
#endif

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

std::string program_dir() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash == 0 ? 1 : slash);
}

// The module's entry, loaded once; null with the reason when it cannot be.
VideoModuleEntry load_entry(std::string* reason) {
  static std::once_flag once;
  static VideoModuleEntry entry = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    if (&vortex_make_video_export != nullptr) {
      entry = &vortex_make_video_export;
      return;
    }
    for (const std::string& path : video_module_paths(program_dir(), VORTEX_VIDEO_MODULE_DIR)) {
      if (::access(path.c_str(), F_OK) != 0) continue;
      // Never closed: the exports it makes live until the program ends.
      void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr) {
        failure = ::dlerror();
        return;
      }
      entry = reinterpret_cast<VideoModuleEntry>(::dlsym(module, kVideoModuleEntry));
      if (entry == nullptr) failure = path + " has no " + kVideoModuleEntry;
      return;
    }
    failure = std::string(kVideoModuleFile) + " is not installed";
  });
  *reason = failure;
  return entry;
}

}  // namespace

std::vector<std::string> video_module_paths(const std::string& program_dir,
                                            const std::string& module_dir_from_bin) {
  std::vector<std::string> paths{program_dir + "/" + kVideoModuleFile};
  if (!module_dir_from_bin.empty()) {
    paths.push_back(program_dir + "/" + module_dir_from_bin + "/" + kVideoModuleFile);
  }
  return paths;
}

std::unique_ptr<Export> make_video_export(const VideoRequest& request) {
  std::string reason;
  const VideoModuleEntry entry = load_entry(&reason);
  if (entry == nullptr) return std::make_unique<UnavailableExport>(request.path, reason);
  return std::unique_ptr<Export>(entry(request));
}

}  // namespace vortex::exporting
