// The wrapped calls: each looks at what it is given, then calls the C library's own.
#include "export/wrapped_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace vortex::exporting::testing {

// Puts its own write, sync, rename and link calls in front of the C library's, to find files that
// are given a name before their data is synced, and to slow or fail renames in one directory.
// While the shared log records, a write enters the file's inode as unsynced, a successful sync
// takes it out, and a rename or link that still finds it there notes the new name. The log is used
// under its mutex, while the rename troubles are kept in atomics that renames read without it.
SyncLog& sync_log() {
  static SyncLog log;
  return log;
}

namespace {

// The directory renames from or into which are slowed or failed; set before those calls.
std::atomic<dev_t> g_troubled_dev{0};
std::atomic<ino_t> g_troubled_ino{0};
std::atomic<long> g_slow_ms{0};
// Renames from or into it that still succeed before they fail (-1: all succeed), and how.
std::atomic<int> g_renames_left{-1};
std::atomic<int> g_rename_error{0};
std::atomic<bool> g_plain_only{false};  // renames with flags fail with EINVAL

template <typename F>
F real(const char* name) {
  // RTLD_NEXT looks past this object's own definition; a plain lookup could find the wrapper again
  // and recurse without end.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool inode_of_fd(int fd, Inode* inode) {
  struct stat st {};
  // Only regular files count, so writes to pipes, sockets or terminals never enter the log.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *inode = {st.st_dev, st.st_ino};
  return true;
}

bool inode_at(int dir_fd, const char* name, int flags, Inode* inode) {
  struct stat st {};
  if (::fstatat(dir_fd, name, &st, flags) != 0 || !S_ISREG(st.st_mode)) return false;
  *inode = {st.st_dev, st.st_ino};
  return true;
}

void note_written(int fd) {
  SyncLog& log = sync_log();
  const std::lock_guard lock(log.mutex);
  if (Inode inode; log.recording && inode_of_fd(fd, &inode)) log.unsynced.insert(inode);
}

void note_synced(int fd) {
  SyncLog& log = sync_log();
  const std::lock_guard lock(log.mutex);
  if (Inode inode; log.recording && inode_of_fd(fd, &inode)) log.unsynced.erase(inode);
}

// A file about to be named: the file at dir_fd/name, or the descriptor's with an empty name.
void note_named(int dir_fd, const char* name, int flags, const char* new_name) {
  SyncLog& log = sync_log();
  const std::lock_guard lock(log.mutex);
  if (!log.recording) return;
  Inode inode;
  // With AT_EMPTY_PATH and an empty name, dir_fd is the file itself, not a directory.
  const bool found = (flags & AT_EMPTY_PATH) != 0 && name[0] == '\0'
                         ? inode_of_fd(dir_fd, &inode)
                         : inode_at(dir_fd, name, flags & AT_SYMLINK_NOFOLLOW, &inode);
  if (!found) return;
  // Counted before the real call runs, so a rename or link that then fails is counted too.
  ++log.named;
  if (log.unsynced.count(inode) != 0) log.unsynced_names.push_back(new_name);
}

bool is_troubled_directory(int dir_fd) {
  struct stat st {};
  // An inode number is unique only within its device, so both must match. AT_FDCWD is no open
  // descriptor: fstat fails on it and the rename goes untroubled.
  return ::fstat(dir_fd, &st) == 0 && st.st_dev == g_troubled_dev.load() &&
         st.st_ino == g_troubled_ino.load();
}

// For a rename from or into the directory: sleeps the whole delay, whatever signals come, then
// says whether the rename is to fail (errno set).
bool troubled_rename(int old_dir, int new_dir, unsigned flags = 0) {
  if (!is_troubled_directory(old_dir) && !is_troubled_directory(new_dir)) return false;
  // Refused before the delay and the countdown, so such a rename uses up none of those still
  // allowed.
  if (flags != 0 && g_plain_only.load()) {
    errno = EINVAL;
    return true;
  }
  if (const long ms = g_slow_ms.load(); ms != 0) {
    // 1500 ms becomes 1 s and 500,000,000 ns, as the nanoseconds must stay below one second.
    timespec left{ms / 1000, (ms % 1000) * 1'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  int left = g_renames_left.load();
  // Each rename takes one from the count; a failed exchange reloads left, so two threads can't
  // take the same one. From 2, two renames see 2 and 1 and go on, the third sees 0 and fails; -1
  // skips the loop and never fails.
  while (left > 0 && !g_renames_left.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 0) return false;
  errno = g_rename_error.load();
  return true;
}

}  // namespace

// The three setters share one directory: the latest call moves the troubles set earlier to its own
// directory as well.
void slow_renames_in(const Inode& dir, std::chrono::milliseconds delay) {
  g_troubled_dev.store(dir.first);
  g_troubled_ino.store(dir.second);
  g_slow_ms.store(static_cast<long>(delay.count()));
}

void only_plain_renames_in(const Inode& dir, bool only) {
  g_troubled_dev.store(dir.first);
  g_troubled_ino.store(dir.second);
  g_plain_only.store(only);
}

void fail_renames_in(const Inode& dir, int after, int error) {
  g_troubled_dev.store(dir.first);
  g_troubled_ino.store(dir.second);
  g_rename_error.store(error);
  // Stored after the error, so a rename that sees the new count also finds its errno.
  g_renames_left.store(after);
}

}  // namespace vortex::exporting::testing

using namespace vortex::exporting::testing;

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  // Noted before the write, so the file counts as unsynced even if the write fails or is partial.
  note_written(fd);
  return next(fd, data, size);
}

int fsync(int fd) {
  static const auto next = real<int (*)(int)>("fsync");
  const int result = next(fd);
  // A failed sync leaves the file in the unsynced set.
  if (result == 0) note_synced(fd);
  return result;
}

int fdatasync(int fd) {
  static const auto next = real<int (*)(int)>("fdatasync");
  const int result = next(fd);
  if (result == 0) note_synced(fd);
  return result;
}

int syncfs(int fd) {
  static const auto next = real<int (*)(int)>("syncfs");
  const int result = next(fd);
  if (result == 0) {
    SyncLog& log = sync_log();
    const std::lock_guard lock(log.mutex);
    // syncfs covers the whole filesystem holding fd, so every inode on that device is dropped.
    struct stat fs_of {};
    if (::fstat(fd, &fs_of) == 0)
      std::erase_if(log.unsynced, [&](const Inode& i) { return i.first == fs_of.st_dev; });
  }
  return result;
}

int renameat(int old_dir, const char* old_name, int new_dir, const char* new_name) {
  static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  // Must come before the rename, while the old name still leads to the file. A rename moves a
  // symlink itself, hence no following.
  note_named(old_dir, old_name, AT_SYMLINK_NOFOLLOW, new_name);
  if (troubled_rename(old_dir, new_dir)) return -1;
  return next(old_dir, old_name, new_dir, new_name);
}

int renameat2(int old_dir, const char* old_name, int new_dir, const char* new_name,
              unsigned flags) {
  static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  note_named(old_dir, old_name, AT_SYMLINK_NOFOLLOW, new_name);
  if (troubled_rename(old_dir, new_dir, flags)) return -1;
  return next(old_dir, old_name, new_dir, new_name, flags);
}

int linkat(int old_dir, const char* old_name, int new_dir, const char* new_name, int flags) {
  static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  // linkat follows symlinks only when asked, fstatat unless told not to, so the flag is turned
  // round.
  note_named(old_dir, old_name,
             (flags & AT_EMPTY_PATH) | (flags & AT_SYMLINK_FOLLOW ? 0 : AT_SYMLINK_NOFOLLOW),
             new_name);
  return next(old_dir, old_name, new_dir, new_name, flags);
}

}  // extern "C"
