/*
 * Checks the text of the progress line for a whole run and for a stretch of one. progress_text
 * gets the current tick, the end tick, the scenes' starting ticks and the seconds elapsed, so the
 * cases need neither a clock nor a real export.
 */
#include "app/progress_line.h"

#include <gtest/gtest.h>

namespace vortex::app {
namespace {

TEST(ProgressText, SaysTheSceneTheShareDoneAndTheTimeLeft) {
  // Scenes starting at ticks 0, 73, 400, ... as a run of 1000 ticks would have them.
  const std::vector<std::uint64_t> starts = {0, 73, 400, 500, 600, 700, 800, 900};
  // The share is rounded down and the time left to the nearest second. At tick 72 after 1 s the
  // share is 7.2%, shown as 7%, and 1 * 928 / 72 = 12.9 s shows as 0:13. At tick 0 there is no
  // pace to judge by, hence the question mark. A scene's first tick already belongs to it, as 73
  // does to spiral.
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

TEST(ProgressText, OfAStretchCountsFromItsStart) {
  const std::vector<std::uint64_t> starts = {0, 73, 400, 500, 600, 700, 800, 900};
  // Ticks 400 to 600 of the run: the torus and the face.
  const struct {
    std::uint64_t tick;
    double elapsed;
    std::string text;
  } cases[] = {
      {400, 0.0, "vortex: video: torus, 0%, ? left"},
      {450, 5.0, "vortex: video: torus, 25%, 0:15 left"},
      {550, 15.0, "vortex: video: face, 75%, 0:05 left"},
      {600, 20.0, "vortex: video: sweeps, 100%, 0:00 left"},
  };
  // The last argument is the stretch's start: tick 450 is 50 of 200 ticks, so 25%, and 5 s * 150 /
  // 50 leaves 15 s.
  for (const auto& c : cases) {
    EXPECT_EQ(progress_text("video", c.tick, 600, starts, c.elapsed, 400), c.text) << c.tick;
  }
}

}  // namespace
}  // namespace vortex::app
