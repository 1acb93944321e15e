// Another user on the same machine, for the tests of what the writer does in shared places:
// code run in a child process that has dropped to user and group 65534 (nobody), and a
// directory everyone may write to, sticky like /tmp.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/scratch_directory.h"

namespace vortex::exporting::testing {

inline constexpr uid_t kOtherUser = 65534;

// Only root can become another user.
inline bool can_act_as_other_user() {
  return ::geteuid() == 0;
}

// Runs what in a child process as the other user, member of the supplementary groups given;
// true when it returned true there.
inline bool as_other_user(const std::function<bool()>& what,
                          const std::vector<gid_t>& groups = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kOtherUser) != 0 ||
        ::setuid(kOtherUser) != 0) {
      std::_Exit(2);
    }
    std::_Exit(what() ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A directory like /tmp (mode 1777) inside a scratch directory every user can reach.
class SharedDirectory {
 public:
  explicit SharedDirectory(const std::string& name) : scratch_(name) {
    ::chmod(scratch_.path().c_str(), 0755);
    path_ = scratch_.path() / "shared";
    std::filesystem::create_directory(path_);
    ::chmod(path_.c_str(), 01777);
  }
  const std::filesystem::path& path() const { return path_; }
  // A place outside the shared directory, for the files an attacker aims at.
  std::filesystem::path outside(const std::string& name) const { return scratch_.path() / name; }

 private:
  app::testing::ScratchDirectory scratch_;
  std::filesystem::path path_;
};

}  // namespace vortex::exporting::testing
