#include "export/output_file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "export/output_file_leftovers.h"
#include "export/output_file_parts.h"
#include "export/output_file_target.h"
#include "services/stop_request.h"

namespace vortex::exporting {

namespace fs = std::filesystem;
using namespace output_parts;

OutputDirectory::~OutputDirectory() {
  discard();
}

bool OutputDirectory::fail(const std::string& path, const std::string& reason, std::string* error) {
  if (error != nullptr) *error = "cannot write " + path + ": " + reason;
  discard();
  return false;
}

bool OutputDirectory::open(const std::string& dir, std::string* error) {
  discard();
  path_ = dir;
  if (const std::optional<std::string> problem = planted_link_problem(dir)) {
    return fail(dir, *problem, error);
  }
  // Another run on the same DIR may remove a DIR it made and found empty at any moment
  // before the private directory is in it: then start again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::vector<std::string> missing;
    std::error_code ignored;
    for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ignored));
         p = p.parent_path()) {
      missing.push_back(p.string());
      if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (::mkdir(it->c_str(), 0777) == 0) {
        created_dirs_.insert(created_dirs_.begin(), *it);
        leftovers_.push_back(leftovers().add(AT_FDCWD, *it, Leftovers::Kind::created_directory));
      } else if (errno != EEXIST) {
        return fail(dir, errno_text(errno), error);
      }
    }
    dir_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) {
      if (errno == ENOENT) continue;
      return fail(dir, errno_text(errno), error);
    }
    for (int tries = 0; tries < 100 && private_name_.empty(); ++tries) {
      const std::string name = ".vortex-frames-" + random_letters(12);
      if (::mkdirat(dir_fd_, name.c_str(), 0700) == 0) {
        private_name_ = name;
        private_entry_ = leftovers().add(dir_fd_, name, Leftovers::Kind::private_directory);
        leftovers_.push_back(private_entry_);
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (private_name_.empty()) {
      const int code = errno;
      close_quietly(dir_fd_);
      if (code == ENOENT) continue;
      return fail(dir, errno_text(code), error);
    }
    private_fd_ =
        ::openat(dir_fd_, private_name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (private_fd_ < 0) return fail(dir, errno_text(errno), error);
    return true;
  }
  return fail(dir, errno_text(ENOENT), error);
}

bool OutputDirectory::prepare(std::string* error) {
  if (prepared_) return true;
  if (private_fd_ < 0) return fail(path_, "the frame set is not open", error);
  if (services::stop_request() != 0) return fail(path_, kStopped, error);
  // Every name must be free or a regular file before the first member moves.
  for (const std::string& name : members_) {
    struct stat st {};
    if (::fstatat(dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string path = (fs::path(path_) / name).string();
    if (!S_ISREG(st.st_mode)) {
      return fail(path, "a link, directory or special file has that name", error);
    }
    struct stat dir_st {};
    if (::fstat(dir_fd_, &dir_st) == 0 && foreign_in_sticky(st.st_uid, dir_st)) {
      return fail(path, "belongs to another user in a sticky directory, so it cannot be replaced",
                  error);
    }
    replaced_[name] = {st.st_dev, st.st_ino, ""};
    // The member takes the place of the file there: its owner and group, and its bits.
    take_owner_of(private_fd_, name, st);
    if (::fchmodat(private_fd_, name.c_str(), st.st_mode & 0777, 0) != 0) {
      return fail(path, errno_text(errno), error);
    }
  }
  // One sync of the file system puts every member on the disk before any has its name: a
  // fraction of what syncing each of a run's 1471 pictures costs.
  if (::syncfs(private_fd_) != 0) return fail(path_, errno_text(errno), error);
  prepared_ = true;
  return true;
}

bool OutputDirectory::commit(const std::string& last, std::string* error) {
  if (!prepare(error)) return false;
  if (services::stop_request() != 0) return fail(path_, kStopped, error);
  if (!move_members(last, error)) return false;
  members_.clear();
  created_dirs_.clear();  // they hold the set now
  discard();              // the private directory, with the files the set replaced
  return true;
}

// Moves every member into DIR, `last` after the others, or none: should one move fail or a
// stop come, those already made are undone, the files they replaced put back, and DIR is as it
// was. The clean-up of a stop waits for the move to end, either way.
bool OutputDirectory::move_members(const std::string& last, std::string* error) {
  std::vector<std::string> order;
  for (const std::string& name : members_) {
    if (name != last) order.push_back(name);
  }
  if (std::find(members_.begin(), members_.end(), last) != members_.end()) order.push_back(last);
  const Leftovers::MoveInProgress in_progress;
  enum class How {
    exchanged,       // the file it replaced lies in the private directory under its name
    placed,          // on a free name
    plainly_placed,  // on a free name, by a plain rename
    plainly_over,    // over a file, by a plain rename: the file has a link in kReplaced
  };
  struct Move {
    std::string name;
    How how;
  };
  std::vector<Move> done;
  const auto undo = [&] {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      const char* name = it->name.c_str();
      switch (it->how) {
        case How::exchanged:
          if (::renameat2(dir_fd_, name, private_fd_, name, RENAME_EXCHANGE) != 0) {
            keep(it->name);
          }
          break;
        case How::placed:
          ::renameat2(dir_fd_, name, private_fd_, name, RENAME_NOREPLACE);
          break;
        case How::plainly_placed:
          ::renameat(dir_fd_, name, private_fd_, name);
          break;
        case How::plainly_over:
          if (::renameat(replaced_fd_, name, dir_fd_, name) != 0) {
            keep(std::string(kReplaced) + "/" + it->name);
          }
          break;
      }
    }
  };
  const auto failed = [&](const std::string& path, const std::string& reason) {
    undo();
    return fail(path, reason + kept_text(), error);
  };
  for (const std::string& name : order) {
    const std::string path = (fs::path(path_) / name).string();
    if (services::stop_request() != 0) return failed(path_, kStopped);
    // Another run on the same DIR may take or free the name between the look and the move:
    // the move then fails with EEXIST or ENOENT, and is looked at again.
    int code = 0;
    bool moved = false;
    for (int attempt = 0; attempt < 16; ++attempt) {
      struct stat there {};
      const bool taken = ::fstatat(dir_fd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
      if (taken && !replaceable(name, there)) return failed(path, taken_reason(there));
      const unsigned flags = taken ? RENAME_EXCHANGE : RENAME_NOREPLACE;
      if (::renameat2(private_fd_, name.c_str(), dir_fd_, name.c_str(), flags) == 0) {
        if (taken && !moved_out_replaceable(name)) {
          // Something else took the name between the look and the exchange: it goes back.
          if (::renameat2(private_fd_, name.c_str(), dir_fd_, name.c_str(), RENAME_EXCHANGE) != 0) {
            keep(name);
          }
          return failed(path, "something took its name during the run");
        }
        done.push_back({name, taken ? How::exchanged : How::placed});
        moved = true;
        break;
      }
      code = errno;
      if (code != (taken ? ENOENT : EEXIST)) break;
    }
    if (moved) continue;
    if (code == EINVAL || code == ENOSYS) {
      // A file system that can neither exchange nor refuse to replace (a network disk): plain
      // renames, the file a member replaces first given a second link in the private
      // directory, from where an undoing puts it back.
      struct stat there {};
      const bool taken = ::fstatat(dir_fd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
      if (taken && !replaceable(name, there)) return failed(path, taken_reason(there));
      if (taken && !link_replaced(name)) return failed(path, errno_text(errno));
      if (::renameat(private_fd_, name.c_str(), dir_fd_, name.c_str()) == 0) {
        done.push_back({name, taken ? How::plainly_over : How::plainly_placed});
        continue;
      }
      code = errno;
    }
    return failed(path, errno_text(code));
  }
  return true;
}

// Only a regular file the preparation found there, or another of this user's, is replaced.
bool OutputDirectory::replaceable(const std::string& name, const struct stat& there) const {
  if (!S_ISREG(there.st_mode)) return false;
  const auto found = replaced_.find(name);
  const bool seen = found != replaced_.end() && found->second.dev == there.st_dev &&
                    found->second.ino == there.st_ino;
  return seen || there.st_uid == ::geteuid();
}

// After an exchange: whether what it moved out of DIR is one of the files a member may replace
// (another run on the same DIR may have put its own there since the look).
bool OutputDirectory::moved_out_replaceable(const std::string& name) const {
  struct stat out {};
  return ::fstatat(private_fd_, name.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
         replaceable(name, out);
}

// Gives the file of DIR under name a second link in the private directory's kReplaced.
bool OutputDirectory::link_replaced(const std::string& name) {
  if (replaced_fd_ < 0) {
    if (::mkdirat(private_fd_, kReplaced, 0700) != 0 && errno != EEXIST) return false;
    replaced_fd_ =
        ::openat(private_fd_, kReplaced, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (replaced_fd_ < 0) return false;
  }
  if (::linkat(dir_fd_, name.c_str(), replaced_fd_, name.c_str(), 0) != 0) return false;
  linked_.push_back(name);
  return true;
}

// A file of DIR that could not be put back stays in the private directory (under path, from
// there), which is then never emptied.
void OutputDirectory::keep(const std::string& path) {
  kept_.insert(path);
  leftovers().keep(private_entry_);
}

std::string OutputDirectory::kept_text() const {
  if (kept_.empty()) return "";
  std::string paths;
  for (const std::string& path : kept_) {
    paths += (paths.empty() ? "" : ", ") + (fs::path(path_) / private_name_ / path).string();
  }
  return "; what it replaced is kept as " + paths;
}

// Removes the private directory, which DIR must let go of even when it was made read-only
// meanwhile: its owner gives it back its write permission for the moment of the removal.
void OutputDirectory::remove_private_directory() {
  if (private_name_.empty() || dir_fd_ < 0) return;
  if (::unlinkat(dir_fd_, private_name_.c_str(), AT_REMOVEDIR) != 0 && errno == EACCES) {
    struct stat st {};
    if (::fstat(dir_fd_, &st) == 0 && st.st_uid == ::geteuid() &&
        ::fchmod(dir_fd_, (st.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0) {
      ::unlinkat(dir_fd_, private_name_.c_str(), AT_REMOVEDIR);
      ::fchmod(dir_fd_, st.st_mode & 07777);
    }
  }
}

void OutputDirectory::discard() {
  prepared_ = false;
  if (private_fd_ >= 0) {
    for (const std::string& name : made_) {
      if (kept_.count(name) == 0) ::unlinkat(private_fd_, name.c_str(), 0);
    }
    if (replaced_fd_ >= 0) {
      for (const std::string& name : linked_) {
        if (kept_.count(std::string(kReplaced) + "/" + name) == 0) {
          ::unlinkat(replaced_fd_, name.c_str(), 0);
        }
      }
      close_quietly(replaced_fd_);
      ::unlinkat(private_fd_, kReplaced, AT_REMOVEDIR);
    }
    close_quietly(private_fd_);
  }
  made_.clear();
  linked_.clear();
  kept_.clear();
  private_entry_ = 0;
  members_.clear();
  replaced_.clear();
  remove_private_directory();
  private_name_.clear();
  close_quietly(dir_fd_);
  // Only directories this set made, and only when empty: another run's files keep them.
  for (const std::string& dir : created_dirs_) ::rmdir(dir.c_str());
  created_dirs_.clear();
  for (const std::uint64_t id : leftovers_) leftovers().remove(id);
  leftovers_.clear();
}

}  // namespace vortex::exporting
