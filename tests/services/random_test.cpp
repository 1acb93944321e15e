/*
 * Checks a generator with a 24-bit state, where a draw advances the state and returns it divided
 * by 2^24. Seeding replaces the upper 16 bits and keeps the low byte, so the sequence after a
 * later seed still depends on how many draws came before. The draw count runs on through
 * reseeding.
 */
#include "services/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vortex::services {
namespace {

constexpr float kTwoTo24 = 16777216.0f;

struct Draw {
  std::uint32_t state;
  double value;  // as written to nine places
};

// The exact comparison is sound because a 24-bit integer fits a single and dividing by a power of
// two changes only its exponent. The nine-place values need a tolerance of half a unit in the last
// place.
void expect_draws(Random& random, std::initializer_list<Draw> draws) {
  for (const Draw& draw : draws) {
    const float value = random.random_unit();
    EXPECT_EQ(random.state(), draw.state);
    EXPECT_EQ(value, static_cast<float>(draw.state) / kTwoTo24);
    EXPECT_NEAR(value, draw.value, 5e-10);
  }
}

TEST(RandomTest, StartsAtTheInitialState) {
  Random random;
  EXPECT_EQ(random.state(), 327680u);
  EXPECT_EQ(random.draws(), 0u);
}

TEST(RandomTest, SeedingWith150GivesTheStartUpSequence) {
  Random random;
  random.seed_random(150.0);
  EXPECT_EQ(random.state(), 8413696u);  // 0x806200
  EXPECT_EQ(random.draws(), 0u);
  expect_draws(random, {{4880579, 0.290905178}, {11468922, 0.683601022}, {6882645, 0.410237610}});
  EXPECT_EQ(random.draws(), 3u);
}

TEST(RandomTest, SeedingWith110After5545DrawsGivesTheParticleSequence) {
  Random random;
  random.seed_random(150.0);
  for (int i = 0; i < 5545; ++i) random.random_unit();
  EXPECT_EQ(random.state() & 0xFF, 0x8Bu);
  // The top words of 110.0 are 0x405B and 0x8000, whose XOR is 0xC05B. Placed above the kept low
  // byte 0x8B, it gives 0xC05B8B.
  random.seed_random(110.0);
  EXPECT_EQ(random.state(), 12606347u);  // 0xC05B8B
  expect_draws(random, {{3307554, 0.197145581}, {11484765, 0.684545338}, {3119020, 0.185908079}});
  EXPECT_EQ(random.draws(), 5548u);
}

// The low byte never takes a carry from the bits above it, so it can be followed alone, modulo
// 256.
TEST(RandomTest, LowByteFollowsItsOwnRecurrenceWithPeriod256) {
  Random random;
  random.seed_random(150.0);
  std::uint32_t low = random.state() & 0xFF;
  const std::uint32_t first_low = low;
  for (int i = 1; i <= 512; ++i) {
    random.random_unit();
    low = (low * 0xFD + 0xC3) % 256;
    ASSERT_EQ(random.state() & 0xFF, low) << "draw " << i;
    if (i < 256) {
      ASSERT_NE(low, first_low) << "draw " << i;
    }
  }
  EXPECT_EQ(low, first_low);
}

TEST(RandomTest, ParticleSeedDependsOnDrawCountModulo256) {
  const auto state_after = [](int draws) {
    Random random;
    random.seed_random(150.0);
    for (int i = 0; i < draws; ++i) random.random_unit();
    random.seed_random(110.0);
    return random.state();
  };
  EXPECT_EQ(state_after(5545 + 256), 12606347u);
  EXPECT_NE(state_after(5544), 12606347u);
  EXPECT_NE(state_after(5546), 12606347u);
}

TEST(RandomTest, SeedsWithTheSameHighWordXorGiveTheSameState) {
  const auto seeded = [](double seed) {
    Random random;
    random.seed_random(seed);
    return random.state();
  };
  const double above_150 = std::nextafter(150.0, std::numeric_limits<double>::infinity());
  EXPECT_EQ(seeded(above_150), 8413696u);  // only the low 32 bits of the pattern differ
  // w3 = 0x0000, w2 = 0x8062: the same XOR as 150's 0x4062 ^ 0xC000.
  EXPECT_EQ(seeded(std::bit_cast<double>(std::uint64_t{0x0000806200000000})), 8413696u);
  EXPECT_EQ(seeded(std::bit_cast<double>(std::uint64_t{0x4062C000FFFFFFFF})), 8413696u);
  // 151.0 has the top words 0x4062 and 0xE000, so the XOR is 0xA062 instead of 0x8062.
  EXPECT_NE(seeded(151.0), 8413696u);
}

// The seed overwrites the upper bits instead of mixing with them, so repeating it changes nothing.
TEST(RandomTest, SeedingTwiceIsSeedingOnce) {
  Random random;
  random.seed_random(150.0);
  for (int i = 0; i < 7; ++i) random.random_unit();
  random.seed_random(110.0);
  const std::uint32_t once = random.state();
  random.seed_random(110.0);
  EXPECT_EQ(random.state(), once);
  EXPECT_EQ(random.draws(), 7u);
}

// The 2^24 draws visit each state once, so state 0 gives the single zero and the largest result is
// (2^24 - 1) / 2^24, just below one.
TEST(RandomTest, FullPeriodReturnsZeroOnceAndNeverOne) {
  Random random;
  random.seed_random(150.0);
  const std::uint32_t start = random.state();
  std::uint32_t zeros = 0;
  float largest = 0.0f;
  for (std::uint32_t i = 0; i < (1u << 24); ++i) {
    const float value = random.random_unit();
    if (value == 0.0f) ++zeros;
    largest = std::max(largest, value);
  }
  EXPECT_EQ(zeros, 1u);
  EXPECT_EQ(largest, 1.0f - 1.0f / kTwoTo24);
  EXPECT_EQ(random.state(), start);
}

}  // namespace
}  // namespace vortex::services
