#include "export/video_key_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortex::exporting {
namespace {

// The key frames among frames starting at the given times, in the codec's units.
std::vector<std::int64_t> keys_of(const std::vector<VideoChapter>& chapters, int fps,
                                  const std::vector<std::int64_t>& starts) {
  KeyFrames keys(chapters, fps);
  std::vector<std::int64_t> chosen;
  for (const std::int64_t start : starts) {
    if (keys.next(start)) chosen.push_back(start);
  }
  return chosen;
}

std::vector<std::int64_t> every(std::int64_t step, std::int64_t count) {
  std::vector<std::int64_t> starts;
  for (std::int64_t k = 0; k < count; ++k) starts.push_back(k * step);
  return starts;
}

TEST(KeyFrames, AtEveryChapterStartAndNeverMoreThanTwoSecondsApart) {
  constexpr std::int64_t tick = 65536;
  const struct {
    const char* name;
    std::vector<VideoChapter> chapters;
    int fps;
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> keys;
  } cases[] = {
      // A frame a tick: every 36 ticks (1.977 s), and anew from a chapter's start.
      {"a frame a tick",
       {{0, 50, "a"}, {50, 100, "b"}},
       0,
       every(tick, 100),
       {0, 36 * tick, 50 * tick, 86 * tick}},
      // 30 a second: every 60 frames; tick 73 (4.0096 s) is first shown by frame 121.
      {"30 a second", {{0, 73, "a"}, {73, 200, "b"}}, 30, every(1, 200), {0, 60, 120, 121, 181}},
      // A frame a picture: a chapter that begins while a frame shows keys the next frame;
      // a frame more than 36 ticks after the last key is one.
      {"a frame a picture",
       {{0, 75, "a"}, {75, 300, "b"}},
       0,
       {0, 73 * tick, 74 * tick, 80 * tick, 100 * tick, 200 * tick},
       {0, 73 * tick, 80 * tick, 200 * tick}},
      // No chapters: the first frame and the gap alone.
      {"no chapters", {}, 1, every(1, 7), {0, 2, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(c.chapters, c.fps, c.starts), c.keys);
  }
}

TEST(FrameTimeOfTick, IsTheFirstFrameAtOrAfterTheTicksStart) {
  const struct {
    std::uint64_t tick;
    int fps;
    std::int64_t time;
  } cases[] = {
      {0, 0, 0},           {1, 0, 65536}, {1887, 0, 1887LL * 65536},
      {0, 30, 0},          {73, 30, 121},  // 4.0096 s: frame 121 at 4.0333 s
      {18, 1, 1},                          // 0.9887 s
      {1193182, 1, 65536},                 // exactly 65536 s
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_time_of_tick(c.tick, c.fps), c.time) << c.tick << " at " << c.fps;
  }
  EXPECT_EQ(key_frame_gap(0), 36 * 65536);
  EXPECT_EQ(key_frame_gap(30), 60);
}

}  // namespace
}  // namespace vortex::exporting
