#include "services/exact_ratio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace vortex::services {
namespace {

// A slow, plainly exact yardstick: numbers as little-endian digits of 16 bits, so that every
// digit product and carry fits 32 bits, and schoolbook multiplication and comparison.
using Digits = std::vector<std::uint32_t>;

Digits digits_of(std::uint64_t v) {
  Digits d;
  for (int i = 0; i < 4; ++i, v >>= 16) d.push_back(static_cast<std::uint32_t>(v & 0xFFFF));
  return d;
}

Digits times(const Digits& a, const Digits& b) {
  Digits out(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint32_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::uint32_t t = a[i] * b[j] + out[i + j] + carry;  // < 2^32
      out[i + j] = t & 0xFFFF;
      carry = t >> 16;
    }
    for (std::size_t k = i + b.size(); carry != 0; ++k) {
      const std::uint32_t t = out[k] + carry;
      out[k] = t & 0xFFFF;
      carry = t >> 16;
    }
  }
  return out;
}

Digits plus(Digits a, const Digits& b) {
  a.resize(std::max(a.size(), b.size()) + 1, 0);
  std::uint32_t carry = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint32_t t = a[i] + (i < b.size() ? b[i] : 0) + carry;
    a[i] = t & 0xFFFF;
    carry = t >> 16;
  }
  return a;
}

// -1, 0 or 1 as a is below, equal to or above b.
int compare(const Digits& a, const Digits& b) {
  for (std::size_t i = std::max(a.size(), b.size()); i-- > 0;) {
    const std::uint32_t x = i < a.size() ? a[i] : 0;
    const std::uint32_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Checks a result against its definition: q * d + r == a * b with r < d when q fits 64 bits,
// a * b >= 2^64 * d when it does not.
void expect_exact(std::uint64_t a, std::uint64_t b, std::uint64_t d) {
  SCOPED_TRACE(::testing::Message() << a << " * " << b << " / " << d);
  const Ratio r = multiply_divide(a, b, d);
  const Digits product = times(digits_of(a), digits_of(b));
  const Digits two_to_64 = {0, 0, 0, 0, 1};
  const bool fits = compare(product, times(two_to_64, digits_of(d))) < 0;
  ASSERT_EQ(r.fits, fits);
  if (!fits) {
    EXPECT_EQ(r.quotient, UINT64_MAX);
    EXPECT_EQ(multiply_divide_ceil(a, b, d), UINT64_MAX);
    return;
  }
  EXPECT_LT(r.remainder, d);
  EXPECT_EQ(
      compare(plus(times(digits_of(r.quotient), digits_of(d)), digits_of(r.remainder)), product),
      0);
  EXPECT_EQ(multiply_divide_floor(a, b, d), r.quotient);
  const std::uint64_t ceil = multiply_divide_ceil(a, b, d);
  if (r.remainder == 0) {
    EXPECT_EQ(ceil, r.quotient);
  } else if (r.quotient < UINT64_MAX) {
    EXPECT_EQ(ceil, r.quotient + 1);
  } else {
    EXPECT_EQ(ceil, UINT64_MAX);  // the ceiling is 2^64
  }
}

TEST(MultiplyDivide, IsExactOverTheEdgesOf64Bits) {
  const std::uint64_t edges[] = {0,
                                 1,
                                 2,
                                 3,
                                 0xFFFF,
                                 0xFFFFFFFF,
                                 0x100000000,
                                 0x100000001,
                                 65536,
                                 1193182,
                                 65536000000000,
                                 0x7FFFFFFFFFFFFFFF,
                                 0x8000000000000000,
                                 0x8000000000000001,
                                 UINT64_MAX - 1,
                                 UINT64_MAX};
  for (std::uint64_t a : edges) {
    for (std::uint64_t b : edges) {
      for (std::uint64_t d : edges) {
        if (d != 0) expect_exact(a, b, d);
      }
    }
  }
}

TEST(MultiplyDivide, IsExactOnRandomOperandsOfEveryWidth) {
  std::mt19937_64 random(30);
  for (int i = 0; i < 20000; ++i) {
    // Random widths, so that small, large and mixed operands all come up.
    const auto operand = [&random] { return random() >> (random() % 64); };
    const std::uint64_t d = std::max<std::uint64_t>(operand(), 1);
    expect_exact(operand(), operand(), d);
  }
}

}  // namespace
}  // namespace vortex::services
