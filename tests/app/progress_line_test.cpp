#include "app/progress_line.h"

#include <gtest/gtest.h>

namespace vortex::app {
namespace {

TEST(ProgressText, SaysTheSceneTheShareDoneAndTheTimeLeft) {
  // Scenes starting at ticks 0, 73, 400, ... as a run of 1000 ticks would have them.
  const std::vector<std::uint64_t> starts = {0, 73, 400, 500, 600, 700, 800, 900};
  const struct {
    std::uint64_t tick;
    double elapsed;
    std::string text;
  } cases[] = {
      {0, 0.0, "vortex: video: opening, 0%, ? left"},
      {72, 1.0, "vortex: video: opening, 7%, 0:13 left"},
      {73, 1.0, "vortex: video: spiral, 7%, 0:13 left"},
      {500, 30.0, "vortex: video: face, 50%, 0:30 left"},
      {999, 100.0, "vortex: video: finale, 99%, 0:00 left"},
      {1000, 100.0, "vortex: video: finale, 100%, 0:00 left"},
      {250, 200.0, "vortex: video: spiral, 25%, 10:00 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_text("video", c.tick, 1000, starts, c.elapsed), c.text) << c.tick;
  }
}

}  // namespace
}  // namespace vortex::app
