#include "platform/web/page_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/ticks.h"

namespace vortex::platform::web {
namespace {

TEST(SleepUntilAfter, SleepsToTheNextTickBoundaryRoundedUp) {
  const struct {
    std::uint64_t tick;
    double elapsed_ms;
    unsigned sleep_ms;
  } cases[] = {
      {0, 0, 55},       // tick 1 begins at 54.93 ms
      {0, 54.0, 1},     // less than a millisecond to go
      {0, 54.926, 0},   // tick 1 has begun
      {17, 1000, 0},    // tick 18 has begun at 988.66 ms
      {18, 1000, 44},   // tick 19 begins at 1043.58 ms
      {100, 10, 5538},  // far behind: the whole way to tick 101
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sleep_ms_until_after(c.tick, c.elapsed_ms), c.sleep_ms)
        << "tick " << c.tick << " at " << c.elapsed_ms << " ms";
  }
}

TEST(SleepUntilAfter, EndsPastTheBoundary) {
  for (std::uint64_t tick : {0ull, 1ull, 17ull, 1000ull, 65543ull}) {
    const double from = static_cast<double>(tick) * 65536000.0 / 1193182.0 + 0.25;
    const unsigned ms = sleep_ms_until_after(tick, from);
    EXPECT_GT(services::ticks_at_ms(from + ms), tick) << tick;
    EXPECT_EQ(services::ticks_at_ms(from + ms - 1), tick) << tick;
  }
}

}  // namespace
}  // namespace vortex::platform::web
