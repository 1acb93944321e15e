#include "export/output_file_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "export/output_file.h"

namespace vortex::exporting {
namespace output_parts {

std::uint64_t Leftovers::add(int dir_fd, const std::string& name, Kind kind) {
  const int held = dir_fd == AT_FDCWD ? AT_FDCWD : ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 3);
  const std::lock_guard lock(mutex_);
  entries_[++last_] = {held, name, kind};
  return last_;
}

void Leftovers::remove(std::uint64_t id) {
  if (id == 0) return;
  const std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.dir_fd >= 0) ::close(it->second.dir_fd);
  entries_.erase(it);
}

void Leftovers::keep(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it != entries_.end()) it->second.kind = Kind::kept_directory;
}

Leftovers::MoveInProgress::MoveInProgress() : lock_(leftovers().moving_) {}

void Leftovers::remove_all() {
  // A move takes as long as its renames do: nothing of DIR is lost for the sake of time.
  const std::unique_lock no_move(moving_);
  // The thread that is stuck may be inside this class; what it holds is then left.
  const bool locked = mutex_.try_lock_for(std::chrono::milliseconds(100));
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    const Entry& e = it->second;
    if (e.kind == Kind::private_directory) empty_directory(e.dir_fd, e.name);
    ::unlinkat(e.dir_fd, e.name.c_str(), e.kind == Kind::file ? 0 : AT_REMOVEDIR);
  }
  if (locked) mutex_.unlock();
}

void Leftovers::empty_directory(int dir_fd, const std::string& name) {
  const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string member = entry->d_name;
    if (member == "." || member == "..") continue;
    // A frame set's private directory holds one of its own, for the files plain renames replace.
    if (::unlinkat(fd, member.c_str(), 0) != 0 && errno == EISDIR) {
      empty_directory(fd, member);
      ::unlinkat(fd, member.c_str(), AT_REMOVEDIR);
    }
  }
  ::closedir(listing);
}

Leftovers& leftovers() {
  static Leftovers* const all = new Leftovers;
  return *all;
}

}  // namespace output_parts

void remove_unfinished_outputs() noexcept {
  try {
    output_parts::leftovers().remove_all();
  } catch (...) {
    // Nothing more can be done on the way out.
  }
}

}  // namespace vortex::exporting
