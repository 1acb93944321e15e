// The exports of one run end together: every one finishes before any is put in place, so a
// failure or a stop as the run ends leaves none of them under its final name, the video
// included, which has finished (encoded, its file complete) when the export after it fails.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/frames_exporter.h"
#include "export/gif_exporter.h"
#include "export/scripted_run.h"
#include "export/video_exporter.h"
#include "services/stop_request.h"

namespace vortex::exporting {
namespace {

using testing::ExportDirTest;
using testing::failure_of;
using testing::opening_like_run;
using testing::ScriptedRun;

// An export whose finish fails, or asks for a stop as a signal would while the others finish.
class EndingExport final : public Export {
 public:
  enum class How { fails, stops };
  explicit EndingExport(How how) : how_(how) {}
  void finish(std::uint64_t, const gfx::Screen&) override {
    if (how_ == How::stops) return services::request_stop(SIGTERM);
    fail("the last export", "it fails");
    check();
  }

 private:
  How how_;
};

class ExportSetTest : public ExportDirTest {
 protected:
  ~ExportSetTest() override { services::clear_stop_request(); }

  // The set of a GIF, the frames, a video and the given export last; what playing the run
  // threw.
  std::string play_with(EndingExport::How how) {
    ExportSet set;
    set.add(std::make_unique<GifExporter>((dir / "run.gif").string()));
    set.add(std::make_unique<FramesExporter>((dir / "frames").string()));
    set.add(std::make_unique<VideoExporter>(
        (dir / "run.mp4").string(), VideoSettings{.width = 320, .height = 240, .chapters = {}}));
    set.add(std::make_unique<EndingExport>(how));
    const ScriptedRun run = opening_like_run();
    return failure_of([&] {
      set.open();
      for (std::size_t s = 0; s < run.shown.size(); ++s) set.on_tick(s + 1, run.shown[s]);
      set.finish(run.end_tick(), run.shown.back());
      set.commit();
    });
  }
};

TEST_F(ExportSetTest, AFailureAsTheRunEndsLeavesNoExportInPlace) {
  EXPECT_EQ(play_with(EndingExport::How::fails), "cannot write the last export: it fails");
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

TEST_F(ExportSetTest, AStopAsTheRunEndsLeavesNoExportInPlace) {
  EXPECT_NE(play_with(EndingExport::How::stops).find("stopped before it was complete"),
            std::string::npos);
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace vortex::exporting
