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

// A hold (the player's own work) and a pause overlap in any order: the clock runs only when
// neither is on, and paused() tells the watcher's pause alone.
TEST(TickClock, StandsStillWhileHeldWhetherPausedOrNot) {
  TickClock clock(0);
  clock.hold(kSecond);
  EXPECT_FALSE(clock.paused());
  EXPECT_EQ(clock.elapsed_ns(3 * kSecond), kSecond);
  clock.release(3 * kSecond);
  EXPECT_EQ(clock.elapsed_ns(4 * kSecond), 2 * kSecond);
  clock.release(5 * kSecond);  // not held: nothing to leave out
  EXPECT_EQ(clock.elapsed_ns(6 * kSecond), 4 * kSecond);
  // Held, then paused, then released: still paused.
  clock.hold(6 * kSecond);
  clock.pause(7 * kSecond);
  clock.release(8 * kSecond);
  EXPECT_TRUE(clock.paused());
  EXPECT_EQ(clock.elapsed_ns(9 * kSecond), 4 * kSecond);
  // Paused, then held, then resumed: still held until released.
  clock.hold(9 * kSecond);
  clock.resume(10 * kSecond);
  EXPECT_EQ(clock.elapsed_ns(11 * kSecond), 4 * kSecond);
  clock.release(11 * kSecond);
  EXPECT_EQ(clock.elapsed_ns(12 * kSecond), 5 * kSecond);
  // A speed set while held counts from the release.
  clock.hold(12 * kSecond);
  clock.set_speed(2.0, 13 * kSecond);
  clock.release(14 * kSecond);
  EXPECT_EQ(clock.elapsed_ns(15 * kSecond), 7 * kSecond);
}

TEST(TickClock, JumpsToATickPlayingOrPaused) {
  TickClock clock(1000);
  clock.jump_to(1139, 5000);
  EXPECT_EQ(clock.ticks(5000), 1139u);
  EXPECT_EQ(clock.elapsed_ns(5000), services::tick_start_ns(1139));
  EXPECT_EQ(clock.ticks(5000 + services::tick_start_ns(1) + 10), 1140u);  // and goes on from there
  clock.pause(7000);
  clock.jump_to(73, 9000);
  EXPECT_EQ(clock.ticks(50000000000), 73u) << "still paused";
  clock.resume(60000000000);
  EXPECT_EQ(clock.ticks(60000000000), 73u);
  EXPECT_EQ(clock.ticks(60000000000 + services::tick_start_ns(2)), 75u);
  TickClock early(0);
  early.jump_to(1887, 10);  // before the monotonic clock has run that long
  EXPECT_EQ(early.ticks(10), 1887u);
}

}  // namespace
}  // namespace vortex::platform

namespace vortex::platform {
namespace {

TEST(TickClock, RunsAtItsSpeedFromWhenItWasSet) {
  constexpr std::uint64_t kS = 1000000000ull;
  TickClock clock(0);
  clock.set_speed(4.0, 0);
  // 4 s of the demo's time in one real second: the 72 ticks of 3.95 s and a bit.
  EXPECT_EQ(clock.ticks(kS), services::ticks_at_ns(4 * kS));
  EXPECT_EQ(clock.ns_until_after(0, 0), (services::tick_start_ns(1) + 3) / 4);
  // A change of speed keeps the time so far.
  clock.set_speed(0.25, kS);
  EXPECT_EQ(clock.elapsed_ns(kS), 4 * kS);
  EXPECT_EQ(clock.elapsed_ns(5 * kS), 5 * kS);
  EXPECT_EQ(clock.ns_until_after(clock.ticks(5 * kS), 5 * kS),
            (services::tick_start_ns(clock.ticks(5 * kS) + 1) - 5 * kS) * 4);
  // Paused, a change of speed takes effect once resumed; a seek lands on the tick's start.
  clock.pause(5 * kS);
  clock.set_speed(2.0, 6 * kS);
  EXPECT_EQ(clock.elapsed_ns(9 * kS), 5 * kS);
  clock.resume(10 * kS);
  EXPECT_EQ(clock.elapsed_ns(11 * kS), 7 * kS);
  clock.jump_to(1139, 12 * kS);
  EXPECT_EQ(clock.elapsed_ns(12 * kS), services::tick_start_ns(1139));
  EXPECT_EQ(clock.elapsed_ns(13 * kS), services::tick_start_ns(1139) + 2 * kS);
  // Whatever the speed, the time to the next tick brings the clock to it.
  for (const double speed : {0.25, 0.5, 1.5, 3.0, 4.0}) {
    TickClock c(777);
    c.set_speed(speed, 777);
    for (std::uint64_t t = 0; t < 40; ++t) {
      const std::uint64_t now = 777 + c.ns_until_after(t, 777 + 0);
      EXPECT_GT(c.ticks(now), t) << speed << " " << t;
      EXPECT_LE(c.ticks(now - 1), t) << speed << " " << t;
    }
  }
}

}  // namespace
}  // namespace vortex::platform
#endif
