/*
 * Stateless helpers over system calls: they word error codes and file states, build random names,
 * and compare or pass on ownership. The frame set uses them while moving its members into place,
 * the target lookup while checking what it opened.
 */
#include "export/output_file_parts.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace vortex::exporting::output_parts {

std::string errno_text(int code) {
  return std::strerror(code);
}

void close_quietly(int& fd) {
  if (fd < 0) return;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  fd = -1;
}

std::string random_letters(std::size_t count) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[32];
  std::string letters;
  while (letters.size() < count) {
    const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
    if (got <= 0) continue;  // interrupted; the source never runs dry once started
    for (ssize_t i = 0; i < got && letters.size() < count; ++i) {
      // Bytes 248 to 255 would map to A to H a fifth time and favour them, so they are dropped and
      // more are drawn.
      if (bytes[i] < 248) letters += kAlphabet[bytes[i] % 62];  // 248 = 4 * 62: no bias
    }
  }
  return letters;
}

std::string temporary_name(const std::string& name) {
  // Two dots, 12 letters and ".tmp" take 18 bytes, so with a NAME_MAX of 255 at most 237 bytes of
  // the name are kept.
  constexpr std::size_t kAdded = 1 + 1 + 12 + 4;
  return "." + name.substr(0, NAME_MAX - kAdded) + "." + random_letters(12) + ".tmp";
}

bool foreign_in_sticky(uid_t owner, const struct stat& dir) {
  const uid_t me = ::geteuid();
  if ((dir.st_mode & S_ISVTX) == 0 || owner == me) return false;
  // Owning the directory helps only while nobody else can write there: this user's own directory
  // gives false with mode 1755 and true with mode 1777.
  return me != dir.st_uid || (dir.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

void take_owner_of(int dir_fd, const std::string& name, const struct stat& replaced) {
  const int flags = name.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
  // Giving a file away usually needs privilege. A uid of -1 leaves the owner alone, so the second
  // call can still pass on the group.
  if (::fchownat(dir_fd, name.c_str(), replaced.st_uid, replaced.st_gid, flags) != 0) {
    ::fchownat(dir_fd, name.c_str(), static_cast<uid_t>(-1), replaced.st_gid, flags);
  }
}

bool same_inode(int fd, const OutputTarget::Identity& identity) {
  struct stat st {};
  // Inode numbers repeat across file systems, so the device must match too; a failed fstat counts
  // as no match.
  return ::fstat(fd, &st) == 0 && st.st_dev == identity.dev && st.st_ino == identity.ino;
}

namespace {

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

}  // namespace

std::string taken_reason(const struct stat& st) {
  return what_is(st) + " took its name during the run";
}

}  // namespace vortex::exporting::output_parts
