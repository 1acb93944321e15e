#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/tick_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vortex::platform {
namespace {

constexpr std::uint64_t kSecond = 1000000000ull;

TEST(TicksAfter, CountsWholeTicksOf65536Over1193182Seconds) {
  const struct {
    std::uint64_t ns;
    std::uint64_t ticks;
  } cases[] = {
      {0, 0},
      {54925401, 0},  // one tick is 54925401.6 ns
      {54925402, 1},
      {kSecond, 18},
      {3600 * kSecond, 65543},
      {65536 * kSecond - 1, 1193181},
      {65536 * kSecond, 1193182},            // exactly 65536 s
      {315360000 * kSecond, 5741605766ull},  // ten years: no overflow on the way
      {UINT64_MAX, 335850875661ull},
  };
  for (const auto& c : cases) EXPECT_EQ(ticks_after(c.ns), c.ticks) << c.ns;
}

TEST(TickStart, IsTheFirstNanosecondOfEachTick) {
  const struct {
    std::uint64_t tick;
    std::uint64_t ns;
  } cases[] = {{0, 0},
               {1, 54925402},
               {2, 109850803},
               {18, 988657221},
               {1193182, 65536 * kSecond},
               {1000000000, 54925401154224587ull}};
  for (const auto& c : cases) {
    EXPECT_EQ(tick_start_ns(c.tick), c.ns) << c.tick;
    EXPECT_EQ(ticks_after(c.ns), c.tick);
    if (c.ns > 0) {
      EXPECT_EQ(ticks_after(c.ns - 1), c.tick - 1);
    }
  }
}

TEST(TickClock, CountsFromItsStart) {
  const std::uint64_t start = 5000 * kSecond;
  TickClock clock(start);
  EXPECT_EQ(clock.ticks(start), 0u);
  EXPECT_EQ(clock.ticks(start + kSecond), 18u);
  EXPECT_EQ(clock.ns_until_after(0, start), 54925402u);
  EXPECT_EQ(clock.ns_until_after(0, start + 54925400), 2u);
  EXPECT_EQ(clock.ns_until_after(0, start + 54925402), 0u);
  EXPECT_EQ(clock.ns_until_after(3, start + kSecond), 0u);
}

TEST(TickClock, StandsStillWhilePausedAndLeavesThePauseOut) {
  TickClock clock(0);
  clock.pause(kSecond);
  EXPECT_TRUE(clock.paused());
  EXPECT_EQ(clock.ticks(10 * kSecond), 18u);
  clock.pause(12 * kSecond);  // a second pause while paused changes nothing
  EXPECT_EQ(clock.elapsed_ns(20 * kSecond), kSecond);
  // The time to the next tick is what is left of it once resumed.
  EXPECT_EQ(clock.ns_until_after(18, 20 * kSecond), tick_start_ns(19) - kSecond);
  clock.resume(21 * kSecond);
  EXPECT_FALSE(clock.paused());
  EXPECT_EQ(clock.elapsed_ns(22 * kSecond), 2 * kSecond);
  clock.resume(23 * kSecond);  // not paused: nothing to leave out
  EXPECT_EQ(clock.elapsed_ns(24 * kSecond), 4 * kSecond);
  clock.pause(30 * kSecond);
  clock.resume(40 * kSecond);
  EXPECT_EQ(clock.ticks(41 * kSecond), ticks_after(11 * kSecond));
}

}  // namespace
}  // namespace vortex::platform
#endif
