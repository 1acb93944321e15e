/*
 * Checks the conversion of timer ticks to seconds, the modulus conditions on a frame counter, and
 * the waits built on them. The tests set the host's tick counter and compare durations as exact
 * tick counts. A wait works in passes: it polls for Escape, decides whether its end has come, and
 * idles the host for one tick if not. The last group arms the Escape trap and schedules key bytes
 * at chosen ticks, so a wait can end by throwing ProgramEnd instead of returning.
 */
#include "services/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "gfx/runtime_error.h"
#include "services_fixture.h"

namespace vortex::services {
namespace {

using testing::ArmedRuntimeTest;
using testing::CountingHost;
using testing::RecordingObserver;
using testing::WaitRecord;

TEST(ClockValueTest, ConvertsTicksToSeconds) {
  EXPECT_EQ(clock_value(0), 0.0f);
  EXPECT_NEAR(clock_value(1), 0.054925, 1e-6);  // one tick is about 54.93 ms
  EXPECT_NEAR(clock_value(18), 0.98866, 1e-5);  // about 18.2 ticks a second
  EXPECT_EQ(clock_value(596591), 32768.0f);
  EXPECT_EQ(clock_value(1193182), 65536.0f);
}

// A tick adds about 0.0549 s, while a single between 65536 and 131072 resolves 1/128 s, so
// neighbouring ticks still differ this late in the day. The loop leaves t at the first tick that
// reaches 86400 s.
TEST(ClockValueTest, EveryTickBelowADayGivesANewValue) {
  float previous = clock_value(0);
  std::uint64_t t = 1;
  for (; clock_value(t) < 86400.0f; ++t) {
    const float value = clock_value(t);
    ASSERT_GT(value, previous) << "tick " << t;
    previous = value;
  }
  EXPECT_EQ(t, 1573043u);  // 86400 s are 1573042.2 ticks
}

struct ConditionCase {
  TickCondition condition;
  float frame_counter;
  bool waits;
};

// The two conditions have opposite senses: modulus_3 holds when the remainder is not zero,
// modulus_7 when it is zero. Rounding comes first, so 6.5 becomes 6 and 7.5 becomes 8, and neither
// is a multiple of 7.
TEST(TickConditionTest, RoundsFrameCounterToNearestEvenAndTakesTheRemainder) {
  const ConditionCase cases[] = {
      {TickCondition::modulus_3, 0.0f, false},   {TickCondition::modulus_3, 1.0f, true},
      {TickCondition::modulus_3, 2.0f, true},    {TickCondition::modulus_3, 3.0f, false},
      {TickCondition::modulus_3, 561.0f, false}, {TickCondition::modulus_3, 562.0f, true},
      {TickCondition::modulus_3, 2.5f, true},   // counts as 2
      {TickCondition::modulus_3, 3.5f, true},   // counts as 4
      {TickCondition::modulus_3, 2.6f, false},  // counts as 3
      {TickCondition::modulus_3, 3.4f, false},  // counts as 3
      {TickCondition::modulus_7, 0.0f, true},    {TickCondition::modulus_7, 1.0f, false},
      {TickCondition::modulus_7, 6.0f, false},   {TickCondition::modulus_7, 7.0f, true},
      {TickCondition::modulus_7, 567.0f, true},  {TickCondition::modulus_7, 568.0f, false},
      {TickCondition::modulus_7, 6.5f, false},  // counts as 6
      {TickCondition::modulus_7, 7.5f, false},  // counts as 8
      {TickCondition::modulus_7, 13.5f, true},  // counts as 14
  };
  for (const ConditionCase& c : cases) {
    EXPECT_EQ(tick_condition_holds(c.condition, c.frame_counter), c.waits)
        << (c.condition == TickCondition::modulus_3 ? "mod 3, " : "mod 7, ") << c.frame_counter;
  }
}

TEST(TickConditionTest, ShareOfWaitingFrames) {
  int mod3 = 0;
  int mod7 = 0;
  // Twenty-one frames are one full cycle of both moduli: 14 are not multiples of 3, and 0, 7 and
  // 14 are multiples of 7.
  for (int fc = 0; fc < 21; ++fc) {
    mod3 += tick_condition_holds(TickCondition::modulus_3, static_cast<float>(fc));
    mod7 += tick_condition_holds(TickCondition::modulus_7, static_cast<float>(fc));
  }
  EXPECT_EQ(mod3, 14);
  EXPECT_EQ(mod7, 3);
}

// The counter must fit a signed 32-bit integer. 2147483648 is the first value past the top, and
// NaN and infinity give the same error number.
TEST(TickConditionTest, FrameCounterBeyondALongIntegerIsAnOverflow) {
  for (float fc : {3.0e9f, -3.0e9f, 2147483648.0f, std::numeric_limits<float>::quiet_NaN(),
                   std::numeric_limits<float>::infinity()}) {
    try {
      tick_condition_holds(TickCondition::modulus_3, fc);
      ADD_FAILURE() << "no error for " << fc;
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), kOverflow);
    }
  }
  EXPECT_TRUE(tick_condition_holds(TickCondition::modulus_7, 2147483520.0f));  // fits; 7 | it
}

// Members are constructed in declaration order, so host, trap and screen must stay declared before
// pacing, which is built from them. The observer is attached in the constructor body, once it
// exists.
class PacingTest : public ::testing::Test {
 protected:
  explicit PacingTest(std::uint64_t start = 0) : host(start), pacing(host, trap, screen) {
    pacing.set_observer(&observer);
  }

  CountingHost host;
  KeyTrap trap;
  gfx::Screen screen;
  Pacing pacing;
  RecordingObserver observer;
};

TEST_F(PacingTest, HoldFromTickZeroLastsUntilTheFirstTickAtMarkPlusN) {
  // n seconds are n * 1193182 / 65536 ticks: 36.4, 54.6 and 72.8.
  const struct {
    int n;
    std::uint64_t ticks;
  } holds[] = {{2, 37}, {3, 55}, {4, 73}};
  // Two seconds are 36.4 ticks, so that hold idles 37 times and polls 38 times; the extra poll
  // belongs to the final pass, which finds the time is up.
  for (const auto& hold : holds) {
    host.ticks = 0;
    host.idles = 0;
    pacing.hold_seconds(hold.n);
    EXPECT_EQ(host.ticks, hold.ticks) << hold.n << " s";
    EXPECT_EQ(host.idles, hold.ticks);
    EXPECT_EQ(host.polls, host.idles + 1);  // one Escape check per pass
    host.polls = 0;
  }
  EXPECT_EQ(host.last_shown, &screen);
}

// The first tick t0 (from `from` on) for which some later tick shows exactly mark + 4.
std::uint64_t tick_with_exact_end(std::uint64_t from, std::uint64_t& end_tick) {
  for (std::uint64_t t0 = from;; ++t0) {
    const double end = static_cast<double>(clock_value(t0)) + 4;
    // 72 ticks last 3.955 s, just short of 4, so starting there shortens the search without
    // passing the first tick that could match.
    std::uint64_t t1 = t0 + 72;
    while (static_cast<double>(clock_value(t1)) < end) ++t1;
    if (static_cast<double>(clock_value(t1)) == end) {
      end_tick = t1;
      return t0;
    }
  }
}

// A tick showing exactly mark + 4 needs a coarse single: 72 and 73 ticks miss 4 s by 0.045 s
// and 0.0095 s, so the two roundings can close the gap only once the clock's single resolves
// no finer than 1/64 s, from 131072 s (tick 2386364) on. The rule is the same there.
TEST_F(PacingTest, HoldEndsOnAClockValueEqualToMarkPlusN) {
  std::uint64_t end_tick = 0;
  const std::uint64_t start = tick_with_exact_end(2386364, end_tick);
  ASSERT_EQ(static_cast<double>(clock_value(end_tick)),
            static_cast<double>(clock_value(start)) + 4);
  // The tick before must fall short, which makes end_tick the first to reach the end. A hold that
  // demanded more than mark + 4 would run one tick further and fail below.
  ASSERT_LT(static_cast<double>(clock_value(end_tick - 1)),
            static_cast<double>(clock_value(start)) + 4);
  host.ticks = start;
  pacing.hold_seconds(4);
  EXPECT_EQ(host.ticks, end_tick);
  EXPECT_EQ(host.idles, end_tick - start);
}

TEST_F(PacingTest, WaitNextTickLastsOneTick) {
  for (std::uint64_t start : {0u, 1u, 1000u, 1573039u}) {
    host.ticks = start;
    host.idles = 0;
    pacing.wait_next_tick();
    EXPECT_EQ(host.ticks, start + 1);
    EXPECT_EQ(host.idles, 1u);
  }
}

TEST_F(PacingTest, ConditionalWaitWaitsOneTickOnlyWhenTheConditionHolds) {
  const ConditionCase cases[] = {
      {TickCondition::modulus_3, 0.0f, false}, {TickCondition::modulus_3, 2.5f, true},
      {TickCondition::modulus_3, 3.5f, true},  {TickCondition::modulus_3, 3.0f, false},
      {TickCondition::modulus_7, 0.0f, true},  {TickCondition::modulus_7, 7.5f, false},
  };
  // A condition that holds costs two polls and one idle; one that fails still costs a poll, so
  // Escape is checked even when nothing is waited for.
  for (const ConditionCase& c : cases) {
    host.ticks = 500;
    host.idles = 0;
    host.polls = 0;
    pacing.wait_next_tick_if(c.condition, c.frame_counter);
    const std::uint64_t waited = c.waits ? 1 : 0;
    EXPECT_EQ(host.ticks, 500 + waited) << c.frame_counter;
    EXPECT_EQ(host.idles, waited) << c.frame_counter;
    EXPECT_EQ(host.polls, 1 + waited) << c.frame_counter;  // a false condition: one pass
  }
}

TEST_F(PacingTest, ObserverSeesEveryCallWithTheTickAtTheCall) {
  // From tick 0 the hold ends at 37 and the plain wait at 38; counter 3 does not wait, counter 4
  // waits until 39 and counter 14 until 40. Records carry the tick at entry, so the first two
  // conditional calls both show 38.
  pacing.hold_seconds(2);
  pacing.wait_next_tick();
  pacing.wait_next_tick_if(TickCondition::modulus_3, 3.0f);
  pacing.wait_next_tick_if(TickCondition::modulus_3, 4.0f);
  pacing.wait_next_tick_if(TickCondition::modulus_7, 14.0f);
  const std::vector<WaitRecord> expected = {
      {WaitKind::hold, 0},     {WaitKind::tick, 37},    {WaitKind::tick_if, 38},
      {WaitKind::tick_if, 38}, {WaitKind::tick_if, 39},
  };
  EXPECT_EQ(observer.waits, expected);
  EXPECT_EQ(host.ticks, 40u);
  EXPECT_EQ(pacing.wait_calls(), 5u);
  // Each call returns once, with the counter where the next call finds it.
  EXPECT_EQ(observer.return_ticks, (std::vector<std::uint64_t>{37, 38, 38, 39, 40}));
}

TEST_F(PacingTest, EveryWaitCountsWithoutAnObserver) {
  pacing.set_observer(nullptr);
  pacing.wait_next_tick_if(TickCondition::modulus_7, 1.0f);
  pacing.wait_next_tick();
  EXPECT_EQ(pacing.wait_calls(), 2u);
  EXPECT_TRUE(observer.waits.empty());
}

class EscapeDuringWaitTest : public ArmedRuntimeTest {};

// Undisturbed, this hold would last until tick 73. The check in the pass at tick 10 throws out of
// hold_seconds, so the observer gets an end record but no return record.
TEST_F(EscapeDuringWaitTest, EscapeInsideAHoldEndsItAtThePassWhereTheKeyArrives) {
  host.schedule_key_byte(10, kEscapeScanCode, 0x00);
  EXPECT_THROW(runtime.pacing.hold_seconds(4), ProgramEnd);
  EXPECT_EQ(host.tick_count(), 10u);
  EXPECT_EQ(observer.end_ticks, std::vector<std::uint64_t>{10});
  EXPECT_TRUE(observer.return_ticks.empty());  // the hold never returns
  EXPECT_TRUE(runtime.trap.ending());
}

// Counter 3 leaves no remainder, so the call would return at once; the throw at tick 0 shows that
// the Escape check comes first.
TEST_F(EscapeDuringWaitTest, EscapeBeforeAConditionalWaitThatDoesNotWaitStillEndsIt) {
  host.schedule_key_byte(0, kEscapeScanCode, 0x60);
  EXPECT_THROW(runtime.pacing.wait_next_tick_if(TickCondition::modulus_3, 3.0f), ProgramEnd);
  EXPECT_EQ(host.tick_count(), 0u);
}

TEST_F(EscapeDuringWaitTest, KeysThatAreNotTrappedLeaveTheHoldToRunItsCourse) {
  host.schedule_key_byte(5, kEscapeScanCode, kLeftShift);
  host.schedule_key_byte(6, 0x81, 0x00);              // release of Escape
  host.schedule_key_byte(7, 0x1C, 0x00);              // Enter
  host.schedule_key_byte(74, kEscapeScanCode, 0x00);  // after the hold
  runtime.pacing.hold_seconds(4);
  EXPECT_EQ(host.tick_count(), 73u);
  // The hold stopped at tick 73, before the last byte was due. This wait idles once, meets the
  // byte at tick 74 and ends the program.
  EXPECT_THROW(runtime.pacing.wait_next_tick(), ProgramEnd);
  EXPECT_EQ(host.tick_count(), 74u);
}

}  // namespace
}  // namespace vortex::services
