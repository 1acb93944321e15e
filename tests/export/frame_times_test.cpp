#include "export/frame_times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vortex::exporting {
namespace {

// The exact time of tick t in the given units, from the tick rate 1193182 / 65536 Hz.
long double exact_time(std::uint64_t t, long double units_per_second) {
  return static_cast<long double>(t) * 65536.0L / 1193182.0L * units_per_second;
}

TEST(TickTime, AOneTickFrameWaitsFiveOrSixHundredths) {
  for (std::uint64_t t = 0; t < 20000; ++t) {
    const std::uint64_t delay = frame_delay_centiseconds(t, t + 1);
    ASSERT_TRUE(delay == 5 || delay == 6) << t << ": " << delay;
  }
}

TEST(TickTime, DelaysAddUpToTheRunAndEveryFrameStartsWithinHalfAHundredth) {
  // Frames of irregular lengths, as a run gives them, closed by the end of the run.
  const std::vector<std::uint64_t> starts = {0,   73,  74,  75,  77,  78,   80,   81,   84,  85,
                                             270, 271, 453, 454, 455, 1000, 1001, 1002, 2078};
  const std::uint64_t end = 2079;
  std::uint64_t centiseconds = 0;
  std::uint64_t microseconds = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    EXPECT_LE(std::fabs(static_cast<long double>(centiseconds) - exact_time(starts[k], 100)), 0.5L)
        << starts[k];
    EXPECT_LE(std::fabs(static_cast<long double>(microseconds) - exact_time(starts[k], 1e6L)), 0.5L)
        << starts[k];
    const std::uint64_t next = k + 1 < starts.size() ? starts[k + 1] : end;
    centiseconds += frame_delay_centiseconds(starts[k], next);
    microseconds += frame_duration_microseconds(starts[k], next);
  }
  EXPECT_EQ(centiseconds, std::llround(exact_time(end, 100)));
  EXPECT_EQ(centiseconds, 11419u);  // 114.19 s
  EXPECT_EQ(microseconds, std::llround(exact_time(end, 1e6L)));
}

}  // namespace
}  // namespace vortex::exporting
