/*
 * Pins down which values a counted loop visits: passes() gathers them through done and next, while
 * the rounding test calls next directly, since its loop would never reach the bound.
 */
#include "demo/counted_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace vortex::demo {
namespace {

std::vector<float> passes(const CountedLoop& loop) {
  std::vector<float> values;
  for (float v = loop.from; !loop.done(v); v = loop.next(v)) values.push_back(v);
  return values;
}

TEST(CountedLoopTest, PassesIncludeTheBoundInEitherDirection) {
  EXPECT_EQ(passes({1, 4, 1}), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(passes({1, -0.5f, -0.5f}), (std::vector<float>{1, 0.5f, 0, -0.5f}));
}

TEST(CountedLoopTest, AStartPastTheBoundMakesNoPass) {
  EXPECT_TRUE(passes({5, 4, 1}).empty());
  EXPECT_TRUE(passes({4, 5, -1}).empty());
}

TEST(CountedLoopTest, EachStepIsRoundedToSingle) {
  // 2^24 + 1 is not a single: from 2^24 a step of 1 stays where it is.
  const CountedLoop loop{16777216.0f, 16777218.0f, 1};
  EXPECT_EQ(loop.next(16777216.0f), 16777216.0f);
  // Singles are 2 apart here: 16777219 lies midway between 16777218 and 16777220, and the tie goes
  // to the even significand.
  EXPECT_EQ(loop.next(16777218.0f), 16777220.0f);
}

}  // namespace
}  // namespace vortex::demo
