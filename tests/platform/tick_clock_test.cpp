#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/tick_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "services/ticks.h"

namespace vortex::platform {
namespace {

constexpr std::uint64_t kSecond = 1000000000ull;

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
  EXPECT_EQ(clock.ns_until_after(18, 20 * kSecond), services::tick_start_ns(19) - kSecond);
  clock.resume(21 * kSecond);
  EXPECT_FALSE(clock.paused());
  EXPECT_EQ(clock.elapsed_ns(22 * kSecond), 2 * kSecond);
  clock.resume(23 * kSecond);  // not paused: nothing to leave out
  EXPECT_EQ(clock.elapsed_ns(24 * kSecond), 4 * kSecond);
  clock.pause(30 * kSecond);
  clock.resume(40 * kSecond);
  EXPECT_EQ(clock.ticks(41 * kSecond), services::ticks_at_ns(11 * kSecond));
}

}  // namespace
}  // namespace vortex::platform
#endif
