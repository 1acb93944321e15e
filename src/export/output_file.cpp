#include "export/output_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "export/output_file_leftovers.h"
#include "export/output_file_parts.h"
#include "services/stop_request.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;
using namespace output_parts;

constexpr std::size_t kBufferBytes = 64 * 1024;

mode_t current_umask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

int open_anonymous(int dir_fd, int access) {
  return ::openat(dir_fd, ".", O_TMPFILE | access | O_CLOEXEC, 0600);
}

// File systems without O_TMPFILE say so in one of these ways.
bool no_anonymous_files(int code) {
  return code == EOPNOTSUPP || code == EISDIR || code == EINVAL || code == ENOENT;
}

// Creates a new file under an unpredictable name in dir_fd, exclusively and never through a
// link; its name goes to *name.
int open_named_temporary(int dir_fd, const std::string& for_name, int access, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = temporary_name(for_name);
    const int fd =
        ::openat(dir_fd, name->c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | access, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the anonymous file fd the name `name` in dir_fd; fails with EEXIST when taken.
bool link_anonymous(int fd, int dir_fd, const std::string& name) {
  if (::linkat(fd, "", dir_fd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // Without the capability AT_EMPTY_PATH needs, the descriptor's entry in /proc serves.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

int connect_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int result = 0;
  do {
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR && services::stop_request() == 0);
  if (result != 0) {
    int copy = fd;
    close_quietly(copy);
    return -1;
  }
  ::shutdown(fd, SHUT_RD);
  return fd;
}

// The node itself, opened again through its held descriptor, so that a node put in its
// place meanwhile is never the one written.
int reopen_node(const HeldTarget& held) {
  const OutputTarget& target = held.target();
  const std::string self = "/proc/self/fd/" + std::to_string(held.node_fd());
  int fd = -1;
  if (S_ISSOCK(target.mode)) {
    fd = connect_socket(self);
    if (fd < 0 && errno == ENOENT) fd = connect_socket(target.name);  // no /proc
  } else {
    // A FIFO waits here for its reader; a signal ends the wait.
    for (const std::string& path : {self, target.name}) {
      do {
        fd =
            ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (path == self ? 0 : O_NOFOLLOW));
      } while (fd < 0 && errno == EINTR && services::stop_request() == 0);
      if (fd >= 0 || errno != ENOENT || path != self) break;
    }
  }
  return fd;
}

}  // namespace

// The stream's end: writes go straight to the descriptor, every byte or an error, which is
// kept; an interrupted write goes on unless a stop was requested.
struct OutputFile::Sink {
  int fd = -1;
  int error = 0;
  bool seekable = false;

  static ssize_t write(void* cookie, const char* data, std::size_t size) {
    auto* sink = static_cast<Sink*>(cookie);
    std::size_t done = 0;
    while (done < size && sink->error == 0) {
      const ssize_t n = ::write(sink->fd, data + done, size - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR && services::stop_request() == 0) {
        continue;
      } else {
        sink->error = n < 0 ? errno : EIO;
      }
    }
    return static_cast<ssize_t>(done);
  }
  // Only a temporary is seekable: a node or descriptor written straight is not.
  static int seek(void* cookie, off64_t* offset, int whence) {
    auto* sink = static_cast<Sink*>(cookie);
    if (!sink->seekable) {
      errno = ESPIPE;
      return -1;
    }
    const off64_t at = ::lseek64(sink->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
  }
  static int close(void*) { return 0; }  // the descriptor is the OutputFile's to close
};

OutputFile::~OutputFile() {
  discard();
}

bool OutputFile::fail(const std::string& reason, std::string* error) {
  if (error != nullptr) *error = "cannot write " + path_ + ": " + reason;
  discard();
  return false;
}

bool OutputFile::start(int fd, const std::string& path, std::string* error) {
  fd_ = fd;
  sink_ = new Sink{fd, 0, !straight_};
  stream_ = ::fopencookie(sink_, "w", {nullptr, &Sink::write, &Sink::seek, &Sink::close});
  if (stream_ == nullptr) return fail(errno_text(ENOMEM), error);
  std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
  path_ = path;
  return true;
}

bool OutputFile::open(const std::string& path, std::string* error, Existing existing) {
  discard();
  path_ = path;
  // A file that must not replace anything takes only a free name, never a link's target,
  // whoever made the link.
  const bool keep = existing == Existing::keep;
  if (keep && name_is_taken(path)) return name_was_taken(error);
  std::string reason;
  const HeldTargetPtr held = HeldTarget::hold(path, &reason);
  if (!held) return fail(reason, error);
  if (keep && !is_own_free_name(held->target(), path)) return name_was_taken(error);
  return open(held, error, existing);
}

bool OutputFile::name_was_taken(std::string* error) {
  name_taken_ = true;
  return fail(errno_text(EEXIST), error);
}

bool OutputFile::open(const HeldTargetPtr& held, std::string* error, Existing existing) {
  discard();
  held_ = held;
  path_ = held->path();
  target_ = held->target();
  existing_ = existing;
  name_taken_ = false;
  switch (target_.kind) {
    case OutputTarget::Kind::descriptor: {
      straight_ = true;
      const int fd = ::fcntl(target_.fd, F_DUPFD_CLOEXEC, 3);
      if (fd < 0) return fail(errno_text(errno), error);
      return start(fd, path_, error);
    }
    case OutputTarget::Kind::stream: {
      straight_ = true;
      int fd = reopen_node(*held);
      if (fd < 0) return fail(services::stop_request() ? kStopped : errno_text(errno), error);
      // (A connected socket is an inode of its own.)
      if (!S_ISSOCK(target_.mode) && !same_inode(fd, target_.identity)) {
        close_quietly(fd);
        return fail("was replaced while it was opened", error);
      }
      return start(fd, path_, error);
    }
    case OutputTarget::Kind::replace:
      break;
  }
  dir_fd_ = ::fcntl(held->dir_fd(), F_DUPFD_CLOEXEC, 3);
  if (dir_fd_ < 0) return fail(errno_text(errno), error);
  int fd = open_anonymous(dir_fd_, O_WRONLY);
  if (fd >= 0) {
    anonymous_ = true;
  } else if (no_anonymous_files(errno)) {
    std::string name;
    fd = open_named_temporary(dir_fd_, target_.name, O_WRONLY, &name);
    if (fd >= 0) set_temporary(name);
  }
  if (fd < 0) return fail(errno_text(errno), error);
  return start(fd, path_, error);
}

void OutputFile::set_temporary(std::string name) {
  temporary_ = std::move(name);
  leftover_ = leftovers().add(dir_fd_, temporary_, Leftovers::Kind::file);
}

void OutputFile::clear_temporary() {
  temporary_.clear();
  leftovers().remove(leftover_);
  leftover_ = 0;
}

bool OutputFile::open_in(OutputDirectory& set, const std::string& name, std::string* error) {
  discard();
  path_ = (fs::path(set.path()) / name).string();
  if (set.private_fd_ < 0) return fail("the frame set is not open", error);
  const int fd = ::openat(set.private_fd_, name.c_str(),
                          O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno_text(errno), error);
  set.made_.push_back(name);
  set_ = &set;
  target_.name = name;
  return start(fd, path_, error);
}

// Gives the anonymous file a name of its own in the directory, unpredictable and taken only
// if free, for a rename or an exchange.
bool OutputFile::name_temporary(std::string* reason) {
  if (!anonymous_) return true;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporary_name(target_.name);
    if (link_anonymous(fd_, dir_fd_, name)) {
      set_temporary(name);
      anonymous_ = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *reason = errno_text(errno);
  return false;
}

// The name is free: the output takes it only if it still is. *raced when something took it
// first.
bool OutputFile::place_on_free_name(bool* raced, std::string* reason) {
  const std::string& name = target_.name;
  if (::fchmod(fd_, 0666 & ~current_umask()) != 0) {
    *reason = errno_text(errno);
    return false;
  }
  bool placed = false;
  if (anonymous_) {
    placed = link_anonymous(fd_, dir_fd_, name);
    if (placed) anonymous_ = false;
  } else {
    placed = ::renameat2(dir_fd_, temporary_.c_str(), dir_fd_, name.c_str(), RENAME_NOREPLACE) == 0;
    if (!placed && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the flag: a link never replaces either.
      placed = ::linkat(dir_fd_, temporary_.c_str(), dir_fd_, name.c_str(), 0) == 0;
      if (placed) ::unlinkat(dir_fd_, temporary_.c_str(), 0);
    }
    if (placed) clear_temporary();
  }
  if (placed) return true;
  *raced = errno == EEXIST;
  *reason = errno_text(errno);
  return false;
}

// Puts the output in the place of the regular file there, which was found acceptable: the one
// held since the check, or another of this user's. The exchange is undone if what it moved
// out is not that file (something took the name in between); *raced then.
bool OutputFile::replace_file(const struct stat& there, bool* raced, std::string* reason) {
  const std::string& name = target_.name;
  const bool held_file = target_.exists && there.st_dev == target_.identity.dev &&
                         there.st_ino == target_.identity.ino;
  // The file that was there keeps its permission bits, and its owner where the user may.
  if (held_file) take_owner_of(fd_, "", there);
  if (::fchmod(fd_, there.st_mode & 0777) != 0 || !name_temporary(reason)) {
    if (reason->empty()) *reason = errno_text(errno);
    return false;
  }
  // Until it is checked, the file moved out lies under the temporary's name.
  const Leftovers::MoveInProgress in_progress;
  if (::renameat2(dir_fd_, temporary_.c_str(), dir_fd_, name.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) {
      *reason = errno_text(errno);
      return false;
    }
    // A file system that cannot exchange: the plain rename, just after the look.
    if (::renameat(dir_fd_, temporary_.c_str(), dir_fd_, name.c_str()) != 0) {
      *reason = errno_text(errno);
      return false;
    }
    clear_temporary();
    return true;
  }
  struct stat moved_out {};
  if (::fstatat(dir_fd_, temporary_.c_str(), &moved_out, AT_SYMLINK_NOFOLLOW) == 0 &&
      moved_out.st_dev == there.st_dev && moved_out.st_ino == there.st_ino) {
    ::unlinkat(dir_fd_, temporary_.c_str(), 0);
    clear_temporary();
    return true;
  }
  // Not the file that was looked at: it goes back, and the output with it.
  ::renameat2(dir_fd_, temporary_.c_str(), dir_fd_, name.c_str(), RENAME_EXCHANGE);
  *raced = true;
  *reason = "something took its name during the run";
  return false;
}

bool OutputFile::link_into_place(std::string* reason) {
  const std::string& name = target_.name;
  for (int attempt = 0; attempt < 10; ++attempt) {
    struct stat there {};
    const bool taken = ::fstatat(dir_fd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    bool raced = false;
    if (existing_ == Existing::keep) {
      if (taken) {
        name_taken_ = true;
        *reason = errno_text(EEXIST);
        return false;
      }
      if (place_on_free_name(&raced, reason)) return true;
      name_taken_ = raced;
      return false;
    }
    if (!taken) {
      if (place_on_free_name(&raced, reason)) return true;
    } else {
      const bool held_file = target_.exists && there.st_dev == target_.identity.dev &&
                             there.st_ino == target_.identity.ino;
      // Only the file the check found, or one of this user's own (another run's on the same
      // name), is replaced; whatever else took the name is left as it is.
      if (!S_ISREG(there.st_mode) || (!held_file && there.st_uid != ::geteuid())) {
        *reason = taken_reason(there);
        return false;
      }
      if (replace_file(there, &raced, reason)) return true;
    }
    if (!raced) return false;
  }
  return false;
}

bool OutputFile::seekable() const {
  return sink_ != nullptr && sink_->seekable;
}

bool OutputFile::complete(std::string* error) {
  if (completed_) return true;
  if (stream_ == nullptr) return fail("the output is not open", error);
  const bool flushed = std::fflush(stream_) == 0 && sink_->error == 0;
  if (!flushed) return fail(errno_text(sink_->error != 0 ? sink_->error : EIO), error);
  if (services::stop_request() != 0) return fail(kStopped, error);
  std::fclose(stream_);
  stream_ = nullptr;
  delete sink_;
  sink_ = nullptr;
  if (!straight_ && set_ == nullptr) {
    // On the disk before it has the name, so that no crash leaves a name on a part of a file.
    // A frame set's members are synced together when the set commits. (Its permission bits,
    // which depend on what holds the name then, are set as it takes the name.)
    if (::fsync(fd_) != 0) return fail(errno_text(errno), error);
  }
  completed_ = true;
  return true;
}

bool OutputFile::commit(std::string* error) {
  if (!complete(error)) return false;
  completed_ = false;
  if (straight_) {
    close_quietly(fd_);
    straight_ = false;
    return true;
  }
  if (services::stop_request() != 0) return fail(kStopped, error);
  if (set_ != nullptr) {
    if (::close(fd_) != 0) {
      fd_ = -1;
      return fail(errno_text(errno), error);
    }
    fd_ = -1;
    set_->members_.push_back(target_.name);
    set_ = nullptr;
    return true;
  }
  std::string reason;
  if (!link_into_place(&reason)) return fail(reason, error);
  close_quietly(fd_);
  close_quietly(dir_fd_);
  return true;
}

void OutputFile::discard() {
  completed_ = false;
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  delete sink_;
  sink_ = nullptr;
  close_quietly(fd_);
  if (!temporary_.empty() && dir_fd_ >= 0) ::unlinkat(dir_fd_, temporary_.c_str(), 0);
  clear_temporary();
  if (set_ != nullptr && set_->private_fd_ >= 0) {
    ::unlinkat(set_->private_fd_, target_.name.c_str(), 0);
    std::erase(set_->made_, target_.name);
  }
  set_ = nullptr;
  close_quietly(dir_fd_);
  anonymous_ = false;
  straight_ = false;
  held_.reset();
}

std::FILE* open_scratch(const HeldTarget& held, std::string* reason) {
  const OutputTarget& target = held.target();
  if (target.kind != OutputTarget::Kind::replace) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) *reason = errno_text(errno);
    return file;
  }
  const int dir_fd = held.dir_fd();
  int fd = open_anonymous(dir_fd, O_RDWR);
  if (fd < 0 && no_anonymous_files(errno)) {
    std::string name;
    fd = open_named_temporary(dir_fd, target.name, O_RDWR, &name);
    if (fd >= 0) ::unlinkat(dir_fd, name.c_str(), 0);
  }
  if (fd < 0) {
    *reason = errno_text(errno);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    *reason = errno_text(errno);
    close_quietly(fd);
  }
  return file;
}

}  // namespace vortex::exporting
