// No crash leaves a name on part of a file: every file the writer puts under a name (a rename,
// an exchange or a link) has been synced since it was last written. The calls that write, sync
// and name files are wrapped in the test program (wrapped_calls.h), so that each naming call
// finds out whether the file it names still has data that has not reached the disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "export/frames_exporter.h"
#include "export/gif_exporter.h"
#include "export/output_file.h"
#include "export/png_writer.h"
#include "export/screenshot.h"
#include "export/scripted_run.h"
#include "export/wrapped_calls.h"

namespace vortex::exporting {
namespace {

using testing::ExportDirTest;
using testing::opening_like_run;
using testing::play;
using testing::ScriptedRun;
using testing::sync_log;
using testing::SyncLog;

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
