#include "export/video_plan.h"

#include <gtest/gtest.h>

namespace vortex::exporting {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// What a video holds besides the encoder is a converted frame per converting thread and the
// one being encoded, and an encoder whose threads hold frames gets no more threads on a large
// machine than on a small one beyond a small bound: the memory follows the size.
TEST(VideoPlan, FramesAndEncoderThreadsAreBoundedWhateverTheCores) {
  struct Case {
    std::size_t frame_bytes;
    unsigned cores;
    bool threads_hold_frames;
    unsigned converters;
    std::size_t in_hand;
    int encoder_threads;
  };
  const Case cases[] = {
      {3 * kMiB, 1, true, 0, 1, 1},  // everything on the run's thread, one encoder thread
      {3 * kMiB, 2, true, 1, 2, 3},  // the encoder's own choice on two cores
      {3 * kMiB, 3, true, 2, 3, 4},
      {3 * kMiB, 15, true, 2, 3, 4},
      {3 * kMiB, 128, true, 2, 3, 4},
      {19 * kMiB, 15, true, 2, 3, 4},  // 4096x3072
      {72 * kMiB, 15, true, 2, 3, 2},  // 8192x6144
      {72 * kMiB, 2, true, 1, 2, 2},
      {8 * kMiB, 15, false, 2, 3, 0},  // slice or row threads: the encoder's choice
      {8 * kMiB, 1, false, 0, 1, 0},
  };
  for (const Case& c : cases) {
    const VideoPlan plan = video_plan(c.frame_bytes, c.cores, c.threads_hold_frames);
    SCOPED_TRACE(testing::Message() << c.frame_bytes / kMiB << " MiB, " << c.cores << " cores");
    EXPECT_EQ(plan.converters, c.converters);
    EXPECT_EQ(plan.frames_in_hand, c.in_hand);
    EXPECT_EQ(plan.encoder_threads, c.encoder_threads);
  }
}

TEST(VideoPlan, NoCoresCountsAsOne) {
  const VideoPlan plan = video_plan(3 * kMiB, 0, true);
  EXPECT_EQ(plan.converters, 0u);
  EXPECT_EQ(plan.encoder_threads, 1);
}

}  // namespace
}  // namespace vortex::exporting
