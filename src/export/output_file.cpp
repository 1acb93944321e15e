#include "export/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "services/stop_request.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;

// Links followed before a path counts as a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr const char* kStopped = "stopped before it was complete";
constexpr const char* kTooLong = "is a name too long for its file system";

std::string errno_text(int code) {
  return std::strerror(code);
}

// What the unfinished outputs have made under a name, for an end that cannot unwind
// (remove_unfinished_outputs): each entry holds its directory by a descriptor of its own.
class Leftovers {
 public:
  enum class Kind { file, private_directory, created_directory };

  std::uint64_t add(int dir_fd, const std::string& name, Kind kind) {
    const int held = dir_fd == AT_FDCWD ? AT_FDCWD : ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 3);
    const std::lock_guard lock(mutex_);
    entries_[++last_] = {held, name, kind};
    return last_;
  }
  void remove(std::uint64_t id) {
    if (id == 0) return;
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(id);
    if (it == entries_.end()) return;
    if (it->second.dir_fd >= 0) ::close(it->second.dir_fd);
    entries_.erase(it);
  }
  // Newest first: a private directory before the directories made for it.
  void remove_all() {
    // The thread that is stuck may be inside this class; what it holds is then left.
    const bool locked = mutex_.try_lock_for(std::chrono::milliseconds(100));
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      const Entry& e = it->second;
      if (e.kind == Kind::private_directory) empty_directory(e.dir_fd, e.name);
      ::unlinkat(e.dir_fd, e.name.c_str(), e.kind == Kind::file ? 0 : AT_REMOVEDIR);
    }
    if (locked) mutex_.unlock();
  }

 private:
  struct Entry {
    int dir_fd;
    std::string name;
    Kind kind;
  };
  static void empty_directory(int dir_fd, const std::string& name) {
    const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
      ::close(fd);
      return;
    }
    while (const dirent* entry = ::readdir(listing)) {
      const std::string member = entry->d_name;
      if (member != "." && member != "..") ::unlinkat(fd, member.c_str(), 0);
    }
    ::closedir(listing);
  }

  std::timed_mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t last_ = 0;
};

// Never destroyed: the watchdog may need it while the program ends.
Leftovers& leftovers() {
  static Leftovers* const all = new Leftovers;
  return *all;
}

std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

// Letters and digits from the kernel's random source: the part of a temporary name nobody
// can guess.
std::string random_letters(std::size_t count) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[32];
  std::string letters;
  while (letters.size() < count) {
    const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
    if (got <= 0) continue;  // interrupted; the source never runs dry once started
    for (ssize_t i = 0; i < got && letters.size() < count; ++i) {
      if (bytes[i] < 248) letters += kAlphabet[bytes[i] % 62];  // 248 = 4 * 62: no bias
    }
  }
  return letters;
}

// ".NAME.XXXXXXXXXXXX.tmp", NAME cut so that the whole fits any file-name limit.
std::string temporary_name(const std::string& name) {
  constexpr std::size_t kAdded = 1 + 1 + 12 + 4;
  return "." + name.substr(0, NAME_MAX - kAdded) + "." + random_letters(12) + ".tmp";
}

std::string parent_of(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

bool is_procfs(const std::string& dir) {
  struct statfs fs_info {};
  return ::statfs(dir.c_str(), &fs_info) == 0 && fs_info.f_type == PROC_SUPER_MAGIC;
}

// Whether dir is this process's own table of descriptors in /proc.
bool is_own_fd_table(const struct stat& dir) {
  for (const char* table : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat st {};
    if (::stat(table, &st) == 0 && st.st_dev == dir.st_dev && st.st_ino == dir.st_ino) return true;
  }
  return false;
}

std::optional<int> descriptor_number(const std::string& name) {
  if (name.empty() || name.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

constexpr const char* kPlantedLink = "is a link another user made in a shared directory";

// The kernel's rule for links in shared directories (protected_symlinks), kept whether or not
// the kernel keeps it: a link in a sticky directory anyone may write is followed only for its
// owner or the directory's.
bool planted_link(const struct stat& link, const struct stat& dir) {
  return S_ISLNK(link.st_mode) && (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0 &&
         link.st_uid != ::geteuid() && link.st_uid != dir.st_uid;
}

// Whether a file of owner in dir is not this user's to replace: in a sticky directory, one
// of another user's, unless this user owns the directory and nobody else may write there. The
// sticky bit's rule, and for root too the kernel's for files in shared directories
// (protected_regular), which no capability lifts.
bool foreign_in_sticky(uid_t owner, const struct stat& dir) {
  const uid_t me = ::geteuid();
  if ((dir.st_mode & S_ISVTX) == 0 || owner == me) return false;
  return me != dir.st_uid || (dir.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

void set_identity(OutputTarget::Identity& id, const struct stat& st, std::string name = "") {
  id = {st.st_dev, st.st_ino, std::move(name)};
}

bool describe_descriptor(int fd, OutputTarget* target, std::string* reason) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *reason = "names descriptor " + std::to_string(fd) + ", which is not open";
    return false;
  }
  target->kind = OutputTarget::Kind::descriptor;
  target->fd = fd;
  target->exists = true;
  target->mode = st.st_mode;
  set_identity(target->identity, st);
  return true;
}

mode_t current_umask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Closes fd, keeping errno as it was.
void close_quietly(int& fd) {
  if (fd < 0) return;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  fd = -1;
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

}  // namespace

std::optional<std::string> planted_link_problem(const std::string& path) {
  struct stat link {};
  struct stat dir {};
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (::lstat(trimmed.c_str(), &link) != 0 || ::stat(parent_of(trimmed).c_str(), &dir) != 0) {
    return std::nullopt;
  }
  if (planted_link(link, dir)) return std::string(kPlantedLink);
  return std::nullopt;
}

std::string OutputTarget::resolved() const {
  switch (kind) {
    case Kind::replace:
      return (fs::path(dir) / name).string();
    case Kind::stream:
      return name;
    case Kind::descriptor:
      return fd == 1 ? "-" : "/dev/fd/" + std::to_string(fd);
  }
  return name;
}

bool find_output_target(const std::string& path, OutputTarget* target, std::string* reason) {
  *target = OutputTarget{};
  if (path == "-") return describe_descriptor(1, target, reason);
  if (path.empty()) {
    *reason = "the name is empty";
    return false;
  }
  std::string p = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    const std::string name = fs::path(p).filename().string();
    const std::string dir = parent_of(p);
    struct stat st {};
    if (::fstatat(AT_FDCWD, p.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        *reason = errno == ENOTDIR        ? quoted(dir) + " is not a directory"
                  : errno == ENAMETOOLONG ? kTooLong
                                          : errno_text(errno);
        return false;
      }
      struct stat dir_st {};
      if (::stat(dir.c_str(), &dir_st) != 0) {
        *reason = errno == ENOENT    ? quoted(dir) + " does not exist"
                  : errno == ENOTDIR ? quoted(dir) + " is not a directory"
                                     : quoted(dir) + ": " + errno_text(errno);
        return false;
      }
      if (!S_ISDIR(dir_st.st_mode)) {
        *reason = quoted(dir) + " is not a directory";
        return false;
      }
      if (name.empty() || name == "." || name == "..") {
        *reason = "is a directory";
        return false;
      }
      if (is_procfs(dir) && is_own_fd_table(dir_st) && descriptor_number(name)) {
        *reason = "names descriptor " + name + ", which is not open";
        return false;
      }
      target->dir = dir;
      target->name = name;
      set_identity(target->identity, dir_st, name);
      set_identity(target->dir_identity, dir_st);
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat dir_st {};
      if (::stat(dir.c_str(), &dir_st) != 0) {
        *reason = errno_text(errno);
        return false;
      }
      if (is_procfs(dir)) {
        // /dev/stdout, /dev/fd/N, /proc/self/fd/N: the program's own open descriptor.
        const std::optional<int> fd = descriptor_number(name);
        if (fd && is_own_fd_table(dir_st)) return describe_descriptor(*fd, target, reason);
        *reason = "is a link into /proc that names no descriptor of this program";
        return false;
      }
      if (planted_link(st, dir_st)) {
        *reason = kPlantedLink;
        return false;
      }
      std::string points_to(PATH_MAX, '\0');
      const ssize_t length = ::readlink(p.c_str(), points_to.data(), points_to.size());
      if (length < 0) {
        *reason = errno_text(errno);
        return false;
      }
      points_to.resize(static_cast<std::size_t>(length));
      p = !points_to.empty() && points_to[0] == '/' ? points_to
                                                    : (fs::path(dir) / points_to).string();
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      *reason = "is a directory";
      return false;
    }
    if (S_ISBLK(st.st_mode)) {
      *reason = "is a block device";
      return false;
    }
    target->exists = true;
    target->mode = st.st_mode;
    target->uid = st.st_uid;
    target->gid = st.st_gid;
    set_identity(target->identity, st);
    if (!S_ISREG(st.st_mode)) {
      target->kind = OutputTarget::Kind::stream;
      target->name = p;
      return true;
    }
    struct stat dir_st {};
    if (::stat(dir.c_str(), &dir_st) != 0) {
      *reason = errno_text(errno);
      return false;
    }
    target->dir = dir;
    target->name = name;
    set_identity(target->dir_identity, dir_st);
    return true;
  }
  *reason = "is a loop of symbolic links";
  return false;
}

std::optional<std::string> output_target_problem(const OutputTarget& target) {
  switch (target.kind) {
    case OutputTarget::Kind::descriptor: {
      const int flags = ::fcntl(target.fd, F_GETFL);
      if (flags < 0) return "is not open";
      if ((flags & O_ACCMODE) == O_RDONLY) return "is not open for writing";
      return std::nullopt;
    }
    case OutputTarget::Kind::stream:
      if (::faccessat(AT_FDCWD, target.name.c_str(), W_OK, AT_EACCESS) != 0) {
        return "is not writable";
      }
      return std::nullopt;
    case OutputTarget::Kind::replace:
      break;
  }
  const fs::path file = fs::path(target.dir) / target.name;
  if (target.exists && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
    return "exists and is not writable";
  }
  if (::faccessat(AT_FDCWD, target.dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return quoted(target.dir) + " is not writable";
  }
  struct stat dir_st {};
  if (target.exists && S_ISREG(target.mode) && ::stat(target.dir.c_str(), &dir_st) == 0 &&
      foreign_in_sticky(target.uid, dir_st)) {
    return "belongs to another user in a sticky directory, so it cannot be replaced";
  }
  return std::nullopt;
}

namespace {

// Whether the descriptor is open on the inode identity names.
bool same_inode(int fd, const OutputTarget::Identity& identity) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == identity.dev && st.st_ino == identity.ino;
}

// What took a name, in a few words: "another user's FIFO", "a symbolic link".
std::string what_is(const struct stat& st) {
  const char* kind = S_ISREG(st.st_mode)    ? "file"
                     : S_ISLNK(st.st_mode)  ? "symbolic link"
                     : S_ISFIFO(st.st_mode) ? "FIFO"
                     : S_ISSOCK(st.st_mode) ? "socket"
                     : S_ISDIR(st.st_mode)  ? "directory"
                                            : "device";
  if (st.st_uid != ::geteuid()) return std::string("another user's ") + kind;
  return std::string("a ") + kind;
}

std::string taken_reason(const struct stat& st) {
  return what_is(st) + " took its name during the run";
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

std::shared_ptr<const HeldTarget> HeldTarget::hold(const std::string& path, std::string* reason) {
  // Another run may put its file in place between the look and the hold: then look again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::shared_ptr<HeldTarget> held(new HeldTarget);
    held->path_ = path;
    OutputTarget& target = held->target_;
    if (!find_output_target(path, &target, reason)) return nullptr;
    if (const std::optional<std::string> problem = output_target_problem(target)) {
      *reason = *problem;
      return nullptr;
    }
    switch (target.kind) {
      case OutputTarget::Kind::descriptor:
        return held;
      case OutputTarget::Kind::stream:
        held->node_fd_ = ::open(target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (held->node_fd_ >= 0 && same_inode(held->node_fd_, target.identity)) return held;
        continue;
      case OutputTarget::Kind::replace:
        break;
    }
    held->dir_fd_ = ::open(target.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held->dir_fd_ < 0) {
      *reason = errno_text(errno);
      return nullptr;
    }
    if (!same_inode(held->dir_fd_, target.dir_identity)) continue;
    if (!target.exists) {
      struct stat st {};
      if (::fstatat(held->dir_fd_, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
      return held;
    }
    held->node_fd_ = ::openat(held->dir_fd_, target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (held->node_fd_ >= 0 && same_inode(held->node_fd_, target.identity)) return held;
  }
  *reason = "keeps changing while it is looked at";
  return nullptr;
}

HeldTarget::~HeldTarget() {
  if (node_fd_ >= 0) ::close(node_fd_);
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

void remove_unfinished_outputs() noexcept {
  try {
    leftovers().remove_all();
  } catch (...) {
    // Nothing more can be done on the way out.
  }
}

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
  std::string reason;
  const HeldTargetPtr held = HeldTarget::hold(path, &reason);
  if (!held) return fail(reason, error);
  return open(held, error, existing);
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
  if (held_file && ::fchown(fd_, there.st_uid, there.st_gid) != 0) {
    ::fchown(fd_, static_cast<uid_t>(-1), there.st_gid);
  }
  if (::fchmod(fd_, there.st_mode & 0777) != 0 || !name_temporary(reason)) {
    if (reason->empty()) *reason = errno_text(errno);
    return false;
  }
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
        leftovers_.push_back(leftovers().add(dir_fd_, name, Leftovers::Kind::private_directory));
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

// Moves every member into DIR, `last` after the others, or none: should one move fail, those
// already made are undone, the files they replaced put back, and DIR is as it was.
bool OutputDirectory::move_members(const std::string& last, std::string* error) {
  std::vector<std::string> order;
  for (const std::string& name : members_) {
    if (name != last) order.push_back(name);
  }
  if (std::find(members_.begin(), members_.end(), last) != members_.end()) order.push_back(last);
  struct Move {
    std::string name;
    bool exchanged;  // the file it replaced lies in the private directory under its name
  };
  std::vector<Move> done;
  const auto undo = [&] {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      const char* name = it->name.c_str();
      if (it->exchanged) {
        ::renameat2(dir_fd_, name, private_fd_, name, RENAME_EXCHANGE);
      } else {
        ::renameat2(dir_fd_, name, private_fd_, name, RENAME_NOREPLACE);
      }
    }
  };
  for (const std::string& name : order) {
    const std::string path = (fs::path(path_) / name).string();
    if (services::stop_request() != 0) {
      undo();
      return fail(path_, kStopped, error);
    }
    // Another run on the same DIR may take or free the name between the look and the move:
    // the move then fails with EEXIST or ENOENT, and is looked at again.
    int code = 0;
    bool moved = false;
    for (int attempt = 0; attempt < 16; ++attempt) {
      struct stat there {};
      const bool taken = ::fstatat(dir_fd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
      // Only a file the preparation found there, or another of this user's, is replaced.
      const auto found = replaced_.find(name);
      const bool seen = found != replaced_.end() && found->second.dev == there.st_dev &&
                        found->second.ino == there.st_ino;
      if (taken && (!S_ISREG(there.st_mode) || (!seen && there.st_uid != ::geteuid()))) {
        undo();
        return fail(path, taken_reason(there), error);
      }
      const int flags = taken ? RENAME_EXCHANGE : RENAME_NOREPLACE;
      if (::renameat2(private_fd_, name.c_str(), dir_fd_, name.c_str(), flags) == 0) {
        done.push_back({name, taken});
        moved = true;
        break;
      }
      code = errno;
      if (code != (taken ? ENOENT : EEXIST)) break;
    }
    if (moved) continue;
    if (code == EINVAL || code == ENOSYS) {
      // A file system that can neither exchange nor refuse to replace: plain renames, which
      // cannot be undone once a file is replaced.
      if (::renameat(private_fd_, name.c_str(), dir_fd_, name.c_str()) == 0) {
        done.push_back({name, false});
        continue;
      }
    }
    undo();
    return fail(path, errno_text(code == EINVAL || code == ENOSYS ? errno : code), error);
  }
  return true;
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
    for (const std::string& name : made_) ::unlinkat(private_fd_, name.c_str(), 0);
    close_quietly(private_fd_);
  }
  made_.clear();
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
