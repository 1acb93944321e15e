/*
 * Works out where writing to a path would land, then pins that place with descriptors.
 * find_output_target follows links one at a time and sorts what it reaches into a descriptor, a
 * stream or a file to replace; output_target_problem then asks whether the user may write there.
 * HeldTarget::hold runs both, opens what was found and compares device and inode with the recorded
 * identity, starting over if something changed in between. Failures come back as short phrases for
 * the caller's message.
 */
#include "export/output_file_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "export/output_file_parts.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;
using namespace output_parts;

// Links followed before a path counts as a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;
constexpr const char* kTooLong = "is a name too long for its file system";

std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

std::string parent_of(const std::string& path) {
  // A bare name such as "out.txt" has an empty parent, which stat and open would reject, so it
  // becomes ".".
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

bool is_procfs(const std::string& dir) {
  struct statfs fs_info {};
  return ::statfs(dir.c_str(), &fs_info) == 0 && fs_info.f_type == PROC_SUPER_MAGIC;
}

// Whether dir is this process's own table of descriptors in /proc.
bool is_own_fd_table(const struct stat& dir) {
  // The two paths are separate directories with inodes of their own, so a match with either
  // counts. Comparing inodes also keeps out the descriptor table of another process.
  for (const char* table : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat st {};
    if (::stat(table, &st) == 0 && st.st_dev == dir.st_dev && st.st_ino == dir.st_ino) return true;
  }
  return false;
}

std::optional<int> descriptor_number(const std::string& name) {
  // Nine digits at most keep the value at 999999999 or below, which fits an int, so the sum below
  // cannot overflow.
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
  // In a root-owned directory of mode 1777, a link made by this user or by root passes, and one
  // made by a third user is refused.
  return S_ISLNK(link.st_mode) && (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0 &&
         link.st_uid != ::geteuid() && link.st_uid != dir.st_uid;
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

}  // namespace

std::optional<std::string> planted_link_problem(const std::string& path) {
  struct stat link {};
  struct stat dir {};
  // lstat follows a link whose path ends in a slash, so "out/" is cut to "out" to look at the link
  // itself; "/" stays as it is.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // A path that cannot be looked at yields no problem here: the directory may simply not exist
  // yet, and OutputDirectory::open goes on to create it.
  if (::lstat(trimmed.c_str(), &link) != 0 || ::stat(parent_of(trimmed).c_str(), &dir) != 0) {
    return std::nullopt;
  }
  if (planted_link(link, dir)) return std::string(kPlantedLink);
  return std::nullopt;
}

bool name_is_taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_own_free_name(const OutputTarget& target, const std::string& path) {
  struct stat dir {};
  // A followed link leaves its mark in the target: if "a" links to a missing "b", the name found
  // is "b" and does not match. A link to the same name elsewhere is caught by the directory's
  // inode.
  return target.kind == OutputTarget::Kind::replace && !target.exists &&
         target.name == fs::path(path).filename().string() &&
         ::stat(parent_of(path).c_str(), &dir) == 0 && target.dir_identity.dev == dir.st_dev &&
         target.dir_identity.ino == dir.st_ino;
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
  // Each pass looks at one path, and only a link leads to another pass. The bound is inclusive, so
  // the last pass can still accept what the 40th link points to; a 41st link ends in the loop
  // message.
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
      // ENOENT may mean a free name or a missing directory, and looking at the directory tells
      // them apart.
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
      // Without this test a closed descriptor's number would pass for a free file name inside
      // /proc.
      if (is_procfs(dir) && is_own_fd_table(dir_st) && descriptor_number(name)) {
        *reason = "names descriptor " + name + ", which is not open";
        return false;
      }
      target->dir = dir;
      target->name = name;
      // A file still to be made has no inode, so its directory's numbers and its name stand in.
      // "a.txt" and "./a.txt" thus get equal identities.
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
        // The descriptor is used directly because the text of such a link need not be a usable
        // path; for a pipe it reads like "pipe:[123]".
        if (fd && is_own_fd_table(dir_st)) return describe_descriptor(*fd, target, reason);
        *reason = "is a link into /proc that names no descriptor of this program";
        return false;
      }
      // This runs for every link of the chain reached here, before its text is read, so a later
      // link is held to the same rule as the first.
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
      // readlink adds no terminator; the returned length is what separates the text from the zero
      // padding.
      points_to.resize(static_cast<std::size_t>(length));
      // A relative link counts from its own directory: "out/latest" pointing to "../x" becomes
      // "out/../x". The ".." is left for the kernel to resolve, since "out" may itself be a link.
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
    // No name goes in here, so two hard links to one file compare equal.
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
      // AT_EACCESS asks about the effective user, whose rights an actual open would use; the
      // default is the real user.
      if (::faccessat(AT_FDCWD, target.name.c_str(), W_OK, AT_EACCESS) != 0) {
        return "is not writable";
      }
      return std::nullopt;
    case OutputTarget::Kind::replace:
      break;
  }
  const fs::path file = fs::path(target.dir) / target.name;
  // A rename needs no write permission on the file it replaces, so a read-only file has to be
  // refused explicitly.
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

std::shared_ptr<const HeldTarget> HeldTarget::hold(const std::string& path, std::string* reason) {
  // Another run may put its file in place between the look and the hold: then look again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Each attempt gets a fresh object, so starting over destroys the previous one and closes
    // whatever it had opened. The private constructor rules out make_shared.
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
        // O_PATH opens the node without starting any input or output, so a FIFO does not block
        // here. With O_NOFOLLOW a link put there meanwhile is opened itself and fails the inode
        // comparison.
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
      // The name was free at the first look. If something has it now, another attempt puts that
      // through all the checks.
      if (::fstatat(held->dir_fd_, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
      return held;
    }
    // Opening relative to the held directory keeps the file and directory descriptors consistent
    // even if the directory's path is renamed meanwhile.
    held->node_fd_ = ::openat(held->dir_fd_, target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (held->node_fd_ >= 0 && same_inode(held->node_fd_, target.identity)) return held;
  }
  *reason = "keeps changing while it is looked at";
  return nullptr;
}

HeldTarget::~HeldTarget() {
  // Only descriptors opened by hold are closed; the program's own one, in target_.fd, stays open.
  if (node_fd_ >= 0) ::close(node_fd_);
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

}  // namespace vortex::exporting
