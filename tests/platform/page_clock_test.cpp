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

namespace vortex::platform::web {
namespace {

TEST(PageClock, PausesJumpsAndRunsAtItsSpeed) {
  PageClock clock(1000);
  EXPECT_EQ(clock.ticks(1000), 0u);
  EXPECT_EQ(clock.ticks(2000), 18u);
  EXPECT_EQ(clock.sleep_ms_until_after(0, 1000), 55u);
  clock.pause(2000);
  EXPECT_EQ(clock.ticks(9000), 18u) << "paused";
  clock.resume(10000);
  EXPECT_EQ(clock.elapsed_ms(10500), 1500.0);
  clock.jump_to(1139, 11000);
  EXPECT_EQ(clock.ticks(11000), 1139u);
  EXPECT_GT(clock.elapsed_ms(11000), services::tick_start_ms(1139));
  clock.set_speed(4.0, 11000);
  EXPECT_EQ(clock.ticks(12000), services::ticks_at_ms(clock.elapsed_ms(11000) + 4000));
  EXPECT_EQ(clock.sleep_ms_until_after(1139, 11000), 14u) << "a quarter of 54.9 ms, rounded up";
  clock.pause(12000);
  clock.set_speed(0.25, 12500);
  EXPECT_EQ(clock.elapsed_ms(13000), clock.elapsed_ms(12000)) << "paused, the speed waits";
  clock.resume(14000);
  EXPECT_DOUBLE_EQ(clock.elapsed_ms(18000), clock.elapsed_ms(14000) + 1000);
  // Whatever the speed, the sleep brings the clock past the tick, and no later than a
  // millisecond after.
  for (const double speed : {0.25, 0.5, 2.0, 4.0}) {
    PageClock c(0);
    c.set_speed(speed, 0);
    for (std::uint64_t t = 0; t < 40; ++t) {
      const double now = 3.5 * static_cast<double>(t);
      const unsigned ms = c.sleep_ms_until_after(c.ticks(now), now);
      EXPECT_GT(c.ticks(now + ms), c.ticks(now)) << speed << " " << t;
      if (ms > 1) {
        EXPECT_EQ(c.ticks(now + ms - 1), c.ticks(now)) << speed << " " << t;
      }
    }
  }
}

}  // namespace
}  // namespace vortex::platform::web
