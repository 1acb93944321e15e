// No crash leaves a name on part of a file: every file the writer puts under a name (a rename,
// an exchange or a link) has been synced since it was last written. The calls that write, sync
// and name files are wrapped here, in the test program, so that each naming call finds out
// whether the file it names still has data that has not reached the disk.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "export/frames_exporter.h"
#include "export/gif_exporter.h"
#include "export/output_file.h"
#include "export/png_writer.h"
#include "export/screenshot.h"
#include "export/scripted_run.h"

namespace {

using Inode = std::pair<dev_t, ino_t>;

// What the wrapped calls saw while recording.
struct SyncLog {
  std::mutex mutex;
  bool recording = false;
  std::set<Inode> unsynced;                 // written since their last sync
  int named = 0;                            // files given a name
  std::vector<std::string> unsynced_names;  // named while unsynced
};

SyncLog& sync_log() {
  static SyncLog log;
  return log;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool inode_of_fd(int fd, Inode* inode) {
  struct stat st {};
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
  const bool found = (flags & AT_EMPTY_PATH) != 0 && name[0] == '\0'
                         ? inode_of_fd(dir_fd, &inode)
                         : inode_at(dir_fd, name, flags & AT_SYMLINK_NOFOLLOW, &inode);
  if (!found) return;
  ++log.named;
  if (log.unsynced.count(inode) != 0) log.unsynced_names.push_back(new_name);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  note_written(fd);
  return next(fd, data, size);
}

int fsync(int fd) {
  static const auto next = real<int (*)(int)>("fsync");
  const int result = next(fd);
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
    struct stat fs_of {};
    if (::fstat(fd, &fs_of) == 0)
      std::erase_if(log.unsynced, [&](const Inode& i) { return i.first == fs_of.st_dev; });
  }
  return result;
}

int renameat(int old_dir, const char* old_name, int new_dir, const char* new_name) {
  static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  note_named(old_dir, old_name, AT_SYMLINK_NOFOLLOW, new_name);
  return next(old_dir, old_name, new_dir, new_name);
}

int renameat2(int old_dir, const char* old_name, int new_dir, const char* new_name,
              unsigned flags) {
  static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  note_named(old_dir, old_name, AT_SYMLINK_NOFOLLOW, new_name);
  return next(old_dir, old_name, new_dir, new_name, flags);
}

int linkat(int old_dir, const char* old_name, int new_dir, const char* new_name, int flags) {
  static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  note_named(old_dir, old_name,
             (flags & AT_EMPTY_PATH) | (flags & AT_SYMLINK_FOLLOW ? 0 : AT_SYMLINK_NOFOLLOW),
             new_name);
  return next(old_dir, old_name, new_dir, new_name, flags);
}

}  // extern "C"

namespace vortex::exporting {
namespace {

using testing::ExportDirTest;
using testing::opening_like_run;
using testing::play;
using testing::ScriptedRun;

class SyncedBeforeNamed : public ExportDirTest {
 protected:
  void SetUp() override {
    ExportDirTest::SetUp();
    SyncLog& log = sync_log();
    const std::lock_guard lock(log.mutex);
    log.unsynced.clear();
    log.named = 0;
    log.unsynced_names.clear();
    log.recording = true;
  }
  void TearDown() override {
    {
      const std::lock_guard lock(sync_log().mutex);
      sync_log().recording = false;
    }
    ExportDirTest::TearDown();
  }
};

// Every way a file gets its name: a new file, one replacing a file, a picture that keeps
// what is there (F12), a GIF, a frame set moved in after one sync of its file system.
TEST_F(SyncedBeforeNamed, EveryFileWrittenIsOnTheDiskBeforeItHasItsName) {
  const ScriptedRun run = opening_like_run();
  std::string error;
  ASSERT_TRUE(write_png((dir / "new.png").string(), run.shown.back(), 1, 1, true, &error)) << error;
  ASSERT_TRUE(write_png((dir / "new.png").string(), run.shown.back(), 2, 2, false, &error))
      << error;
  ASSERT_TRUE(write_screenshot(run.shown.back(), 7, ShotSize{320, 200}, dir.string(), &error))
      << error;
  GifExporter gif((dir / "run.gif").string());
  FramesExporter frames((dir / "frames").string());
  for (Export* e : std::initializer_list<Export*>{&gif, &frames}) {
    ASSERT_TRUE(testing::open_export(*e, &error)) << error;
    ASSERT_TRUE(play(run, *e, &error)) << error;
  }
  SyncLog& log = sync_log();
  const std::lock_guard lock(log.mutex);
  // Two pictures, a screenshot, a GIF, and the frame set's pictures and list.
  EXPECT_GE(log.named, 5 + static_cast<int>(entries(dir / "frames").size()));
  EXPECT_EQ(log.unsynced_names, std::vector<std::string>{}) << "named before they were synced";
}

}  // namespace
}  // namespace vortex::exporting
