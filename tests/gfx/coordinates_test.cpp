/*
 * Checks round_coordinate in two ways: against short tables of chosen values, and against
 * library_rounding, a separate statement of the same rule. For the sweeps, Agreement calls both
 * functions on a value and counts every difference but reports only the first few. Each sweep ends
 * by expecting a count of zero.
 */
#include "gfx/coordinates.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vortex::gfx {
namespace {

// The rule as the C library states it: nearbyint in the default mode, then the 16-bit range.
std::optional<int> library_rounding(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  const float rounded = std::nearbyint(value);
  // The range is tested on the rounded value, so -32768.5 goes to -32768 and stays in, while
  // 32767.5 goes to 32768 and is out. The test also keeps the cast to int defined for huge values.
  if (rounded < -32768.0f || rounded > 32767.0f) return std::nullopt;
  return static_cast<int>(rounded);
}

// Counts the values where the two roundings differ, naming the first few.
class Agreement {
 public:
  void check(float value) {
    const auto ours = round_coordinate(value);
    const auto library = library_rounding(value);
    // The counter moves only when the results differ. Past the fifth mismatch it still counts but
    // prints nothing, so a failing sweep of millions of values stays readable.
    if (ours != library && ++mismatches_ <= 5) {
      ADD_FAILURE() << "value " << value << " (bits " << std::hex
                    << std::bit_cast<std::uint32_t>(value)
                    << "): " << (ours ? std::to_string(*ours) : "none") << " instead of "
                    << (library ? std::to_string(*library) : "none");
    }
  }
  void check_with_neighbours(float value) {
    check(value);
    check(std::nextafter(value, -std::numeric_limits<float>::infinity()));
    check(std::nextafter(value, std::numeric_limits<float>::infinity()));
  }
  int mismatches() const { return mismatches_; }

 private:
  int mismatches_ = 0;
};

TEST(RoundCoordinate, TiesGoToEvenAndTheRangeIsSixteenBits) {
  // 0.49999997f and -0.50000006f are singles right next to a half: they must go to 0 and -1 and
  // not be taken for ties.
  const struct {
    float value;
    std::optional<int> expected;
  } cases[] = {
      {0.5f, 0},        {1.5f, 2},           {2.5f, 2},           {-0.5f, 0},
      {-1.5f, -2},      {-2.5f, -2},         {318.5f, 318},       {319.5f, 320},
      {0.49999997f, 0}, {-0.50000006f, -1},  {32766.5f, 32766},   {32767.0f, 32767},
      {32767.5f, {}},   {-32768.0f, -32768}, {-32768.5f, -32768}, {-32769.5f, {}},
      {4194303.5f, {}}, {1e30f, {}},         {-1e30f, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(round_coordinate(c.value), c.expected) << c.value;
}

TEST(RoundCoordinate, NoNumberThatIsNotFiniteHasAPosition) {
  for (const float value :
       {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(round_coordinate(value)) << value;
  }
}

TEST(RoundCoordinate, AgreesWithTheLibraryOnEveryHalfAndItsNeighbours) {
  Agreement agreement;
  for (int k = -40000; k <= 40000; ++k) {
    agreement.check_with_neighbours(static_cast<float>(k) + 0.5f);
    agreement.check_with_neighbours(static_cast<float>(k));
    agreement.check(static_cast<float>(k) + 0.25f);
    agreement.check(static_cast<float>(k) + 0.75f);
  }
  agreement.check(-0.0f);
  EXPECT_EQ(agreement.mismatches(), 0);
}

// Where the bias stops resolving halves, and the 16-bit edges: every single there.
TEST(RoundCoordinate, AgreesWithTheLibraryOnEverySingleNearItsLimits) {
  Agreement agreement;
  const auto every_single = [&](float from, float to) {
    const float up = std::numeric_limits<float>::infinity();
    // Steps upwards through adjacent singles, so from must be the lower bound, for negative ranges
    // too. Singles are 0.5 apart from 2^22 and 1 apart from 2^23, so each long range holds about
    // 16.8 million values.
    for (float v = from; v <= to; v = std::nextafter(v, up)) agreement.check(v);
  };
  every_single(32760.0f, 32780.0f);
  every_single(-32780.0f, -32760.0f);
  every_single(4194304.0f - 64.0f, 16777216.0f);  // 2^22 to 2^24
  every_single(-16777216.0f, -4194304.0f + 64.0f);
  EXPECT_EQ(agreement.mismatches(), 0);
}

// A stride through all 2^32 bit patterns: both signs, subnormals, every exponent, NaNs.
TEST(RoundCoordinate, AgreesWithTheLibraryAcrossAllBitPatterns) {
  Agreement agreement;
  // The counter has 64 bits because a 32-bit one could never exceed 0xFFFFFFFF, and the loop would
  // not end.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 977) {
    agreement.check(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  EXPECT_EQ(agreement.mismatches(), 0);
}

}  // namespace
}  // namespace vortex::gfx
