// A fresh empty directory for the files of one test, removed with everything in it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vortex::app::testing {

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// True when a user other than the owner may pass through every directory down to dir.
inline bool reachable_by_others(const std::filesystem::path& dir) {
  for (std::filesystem::path p = std::filesystem::absolute(dir);; p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (p == p.parent_path()) return true;
  }
}

// Where scratch directories go: the temporary directory, unless it is private (TMPDIR set to
// a directory of one's own), since some tests run the program as another user inside them.
inline std::filesystem::path scratch_base() {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  return reachable_by_others(temp) ? temp : std::filesystem::path("/tmp");
}

// Named after the test and the process, so parallel test programs do not meet.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& name)
      : path_(scratch_base() / (name + "_" + std::to_string(::getpid()))) {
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
