/*
 * Checks that scene_chapters turns a span of ticks into the chapters of a video cut to it. The
 * whole run must give the scene table unchanged, and a shorter stretch just the scenes it touches,
 * clipped to its ends.
 */
#include "export/video_chapters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/sequence.h"

namespace vortex::exporting {
namespace {

TEST(SceneChapters, TheWholeRunIsTheEightScenesOfTheTable) {
  const std::vector<VideoChapter> chapters = scene_chapters({0, demo::kRunTicks});
  ASSERT_EQ(chapters.size(), 8u);
  // Scenes count from 1, the table and the chapters from 0.
  for (int scene = 1; scene <= demo::kSceneCount; ++scene) {
    const VideoChapter& c = chapters[static_cast<std::size_t>(scene - 1)];
    EXPECT_EQ(c.title, demo::scene_name(scene));
    EXPECT_EQ(c.start, demo::kSceneStartTicks[static_cast<std::size_t>(scene - 1)]);
  }
  EXPECT_EQ(chapters[1].title, "spiral");
  EXPECT_EQ(chapters[1].start, 73u);
  EXPECT_EQ(chapters[1].end, 486u);
  EXPECT_EQ(chapters.back().end, demo::kRunTicks);
}

// Chapter times are run ticks less the span's start: 546 + 110 is 656, where the face begins.
TEST(SceneChapters, AStretchHoldsItsScenesFromItsOwnStart) {
  const struct {
    TickSpan span;
    std::vector<VideoChapter> chapters;
  } cases[] = {
      {{656, 996}, {{0, 340, "face"}}},
      // From the torus's middle to the face's.
      {{546, 729}, {{0, 110, "torus"}, {110, 183, "face"}}},
      {{1886, 1887}, {{0, 1, "finale"}}},
      {{0, 74}, {{0, 73, "opening"}, {73, 74, "spiral"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.span.start) + " to " + std::to_string(c.span.end));
    EXPECT_EQ(scene_chapters(c.span), c.chapters);
  }
}

}  // namespace
}  // namespace vortex::exporting
