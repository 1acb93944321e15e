/*
 * Checks the conversions between tick counts and real time, one tick being 65536/1193182 s. Going
 * from ticks, the result is a rounded time or the first nanosecond of the tick; going from a time,
 * it is the number of whole ticks passed. tick_start_ns and ticks_at_ns are also run against each
 * other, so they must agree on each boundary tested.
 */
#include "services/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace vortex::services {
namespace {

constexpr std::uint64_t kSecond = 1000000000ull;

// Both units round to the nearest and not down: 10.9851 cs becomes 11, while 16.4776 cs becomes
// 16.
TEST(TickTime, RoundsTheTimeOfATickToHundredthsAndMicroseconds) {
  const struct {
    std::uint64_t tick;
    std::uint64_t centiseconds;
    std::uint64_t microseconds;
  } cases[] = {
      {0, 0, 0},
      {1, 5, 54925},                    // 5.4925 cs
      {2, 11, 109851},                  // 10.9851 cs
      {3, 16, 164776},                  // 16.4776 cs
      {18, 99, 988657},                 // 98.8657 cs
      {73, 401, 4009554},               // the first tick of 4 s or more
      {1193182, 6553600, 65536000000},  // exactly 65536 s
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tick_centiseconds(c.tick), c.centiseconds) << c.tick;
    EXPECT_EQ(tick_microseconds(c.tick), c.microseconds) << c.tick;
  }
}

// Ten years in nanoseconds fits 64 bits, but multiplied by 1193182 it does not, so the count needs
// a wider intermediate or a split division.
TEST(TicksAtNs, CountsWholeTicksOf65536Over1193182Seconds) {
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
  for (const auto& c : cases) EXPECT_EQ(ticks_at_ns(c.ns), c.ticks) << c.ns;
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
               {1000000000, 54925401154224587ull},
               {335850875661ull, 18446744073678027326ull}};  // the last tick a count reaches
  for (const auto& c : cases) {
    EXPECT_EQ(tick_start_ns(c.tick), c.ns) << c.tick;
    EXPECT_EQ(ticks_at_ns(c.ns), c.tick);
    // One nanosecond earlier must still be the tick before. Tick 0 is left out because 0 - 1 would
    // wrap to UINT64_MAX.
    if (c.ns > 0) {
      EXPECT_EQ(ticks_at_ns(c.ns - 1), c.tick - 1);
    }
  }
  // This start lies beyond 64 bits, so the result stays at the maximum instead of wrapping.
  EXPECT_EQ(tick_start_ns(335850875662ull), UINT64_MAX);  // past every count
  EXPECT_EQ(tick_start_ns(UINT64_MAX), UINT64_MAX);
}

// Negative times and NaN count as 0; converting them straight to an unsigned integer would be
// undefined or meaningless.
TEST(TicksAtMs, CountsWholeTicksOf65536Over1193182Seconds) {
  const struct {
    double ms;
    std::uint64_t ticks;
  } cases[] = {
      {0, 0},
      {54.925, 0},  // one tick is 54.9254016 ms
      {54.926, 1},
      {1000, 18},  // 18.2065 ticks a second
      {4000, 72},
      {60000, 1092},
      {3600000, 65543},
      {-5, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ticks_at_ms(c.ms), c.ticks) << c.ms;
}

// The counter must be strictly past the wanted tick: 5 is not yet shown at 5, but is at 6.
TEST(TickShown, OnceTheCounterHasLeftTheTick) {
  const struct {
    std::uint64_t wanted, t;
    bool due;
  } cases[] = {{0, 0, false}, {0, 1, true},    {1, 1, false}, {5, 5, false},
               {5, 6, true},  {73, 73, false}, {73, 74, true}};
  for (const auto& c : cases) EXPECT_EQ(tick_shown(c.wanted, c.t), c.due) << c.wanted << "@" << c.t;
}

}  // namespace
}  // namespace vortex::services
