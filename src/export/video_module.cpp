#include "export/video_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "export/module_file.h"

// Defined only where the video export is linked in (video_module_entry.cpp): the tests.
extern "C" vortex::exporting::Export* vortex_make_video_export(
    const vortex::exporting::VideoRequest& request) __attribute__((weak));

// Set by the build: where an install puts the module, from the program's directory; the build
// tree that holds the program and its module; the version the module must be of.
#ifndef VORTEX_VIDEO_MODULE_DIR
#define VORTEX_VIDEO_MODULE_DIR ""
#endif
#ifndef VORTEX_BUILD_DIR
#define VORTEX_BUILD_DIR ""
#endif
#ifndef VORTEX_VERSION
#define VORTEX_VERSION ""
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

// The program's own file, as the kernel knows it: never a name the working directory or the
// one who started the program could choose.
std::string program_file() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0 || path[0] != '/') return {};
  return std::string(path, static_cast<std::size_t>(length));
}

std::string canonical(const std::string& dir) {
  if (dir.empty()) return {};
  char resolved[PATH_MAX];
  return ::realpath(dir.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Loads the module at path after its checks; null with the reason when refused.
VideoModuleEntry load_checked(const std::string& path, std::string* reason) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    *reason = errno == ENOENT ? std::string(kVideoModuleFile) + " is not installed"
                              : path + ": " + std::strerror(errno);
    return nullptr;
  }
  bool missing = false;
  const int fd = open_trusted_file(resolved, ::geteuid(), reason, &missing);
  if (fd < 0) {
    if (missing) *reason = std::string(kVideoModuleFile) + " is not installed";
    return nullptr;
  }
  if (!check_module(fd, program_elf_header(), VORTEX_VERSION, reason)) {
    *reason = std::string(resolved) + " " + *reason;
    ::close(fd);
    return nullptr;
  }
  // The very file checked, through its descriptor: its name may change meanwhile. Neither
  // is ever closed: the exports it makes live until the program ends.
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  void* module = ::dlopen(by_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    *reason = std::string(resolved) + ": " + ::dlerror();
    ::close(fd);
    return nullptr;
  }
  auto entry = reinterpret_cast<VideoModuleEntry>(::dlsym(module, kVideoModuleEntry));
  if (entry == nullptr) *reason = std::string(resolved) + " has no " + kVideoModuleEntry;
  return entry;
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
    const std::string program = program_file();
    if (program.empty()) {
      failure = "the program's own file is unknown: /proc/self/exe cannot be read";
      return;
    }
    const std::string dir = program.substr(0, std::max<std::size_t>(program.rfind('/'), 1));
    const std::string path =
        video_module_path(dir, canonical(VORTEX_BUILD_DIR), VORTEX_VIDEO_MODULE_DIR);
    if (path.empty()) {
      failure = std::string(kVideoModuleFile) + " is not installed";
      return;
    }
    entry = load_checked(path, &failure);
  });
  *reason = failure;
  return entry;
}

}  // namespace

std::string video_module_path(const std::string& program_dir, const std::string& build_dir,
                              const std::string& module_dir_from_bin) {
  if (!build_dir.empty() && program_dir == build_dir) return build_dir + "/" + kVideoModuleFile;
  if (module_dir_from_bin.empty()) return {};
  return program_dir + "/" + module_dir_from_bin + "/" + kVideoModuleFile;
}

std::unique_ptr<Export> make_video_export(const VideoRequest& request) {
  std::string reason;
  const VideoModuleEntry entry = load_entry(&reason);
  if (entry == nullptr) return std::make_unique<UnavailableExport>(request.path, reason);
  Export* video = entry(request);
  if (video == nullptr) {
    return std::make_unique<UnavailableExport>(
        request.path, std::string(kVideoModuleFile) + " made no video export");
  }
  return std::unique_ptr<Export>(video);
}

}  // namespace vortex::exporting
