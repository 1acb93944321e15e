// A headless host that does something from outside the demo when its counter reaches a tick:
// a signal arriving, a faulty drawing call. Also a scratch directory for exports.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/headless_host.h"

namespace vortex::app::testing {

class HookedHost : public platform::HeadlessHost {
 public:
  void idle(const gfx::Screen& screen) override {
    HeadlessHost::idle(screen);
    if (hook && tick_count() == hook_at) hook();
  }
  std::uint64_t hook_at = 0;
  std::function<void()> hook;
};

// A fresh empty directory, removed with everything in it at the end of the test.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() { std::filesystem::remove_all(path_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  bool empty() const { return std::filesystem::is_empty(path_); }

 private:
  std::filesystem::path path_;
};

}  // namespace vortex::app::testing
