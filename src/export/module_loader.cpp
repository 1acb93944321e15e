#include "export/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "export/module_file.h"

// Set by the build: where an install puts the modules, from the program's directory; the build
// tree that holds the program and its modules; the version the modules must be of.
#ifndef VORTEX_MODULE_DIR
#define VORTEX_MODULE_DIR ""
#endif
#ifndef VORTEX_BUILD_DIR
#define VORTEX_BUILD_DIR ""
#endif
#ifndef VORTEX_VERSION
#define VORTEX_VERSION ""
#endif

namespace vortex::exporting {
namespace {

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

std::string not_installed(const char* file) {
  return std::string(file) + " is not installed";
}

// Loads the module at path after its checks; null with the reason when refused.
void* load_checked(const char* file, const std::string& path, const char* entry_name,
                   std::string* reason) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    *reason = errno == ENOENT ? not_installed(file) : path + ": " + std::strerror(errno);
    return nullptr;
  }
  bool missing = false;
  const int fd = open_trusted_file(resolved, ::geteuid(), reason, &missing);
  if (fd < 0) {
    if (missing) *reason = not_installed(file);
    return nullptr;
  }
  if (!check_module(fd, program_elf_header(), VORTEX_VERSION, reason)) {
    *reason = std::string(resolved) + " " + *reason;
    ::close(fd);
    return nullptr;
  }
  // The very file checked, through its descriptor: its name may change meanwhile. Neither
  // is ever closed: what the module makes lives until the program ends.
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  void* module = ::dlopen(by_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    *reason = std::string(resolved) + ": " + ::dlerror();
    ::close(fd);
    return nullptr;
  }
  void* entry = ::dlsym(module, entry_name);
  if (entry == nullptr) *reason = std::string(resolved) + " has no " + entry_name;
  return entry;
}

void* find_and_load(const char* file, const char* entry_name, std::string* reason) {
  const std::string program = program_file();
  if (program.empty()) {
    *reason = "the program's own file is unknown: /proc/self/exe cannot be read";
    return nullptr;
  }
  const std::string dir = program.substr(0, std::max<std::size_t>(program.rfind('/'), 1));
  const std::string path = module_path(file, dir, canonical(VORTEX_BUILD_DIR), VORTEX_MODULE_DIR);
  if (path.empty()) {
    *reason = not_installed(file);
    return nullptr;
  }
  return load_checked(file, path, entry_name, reason);
}

}  // namespace

std::string module_path(std::string_view file, const std::string& program_dir,
                        const std::string& build_dir, const std::string& module_dir_from_bin) {
  const std::string name(file);
  if (!build_dir.empty() && program_dir == build_dir) return build_dir + "/" + name;
  if (module_dir_from_bin.empty()) return {};
  return program_dir + "/" + module_dir_from_bin + "/" + name;
}

void* load_module_entry(const char* file, const char* entry, std::string* reason) {
  struct Loaded {
    void* entry = nullptr;
    std::string failure;
  };
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, Loaded> loaded;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto [at, first] = loaded.try_emplace({file, entry});
  if (first) at->second.entry = find_and_load(file, entry, &at->second.failure);
  *reason = at->second.failure;
  return at->second.entry;
}

}  // namespace vortex::exporting
