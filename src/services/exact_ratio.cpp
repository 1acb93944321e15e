#include "services/exact_ratio.h"

namespace vortex::services {
namespace {

constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;

struct Product {
  std::uint64_t high;
  std::uint64_t low;
};

// a * b as two 64-bit halves, from the four products of 32-bit halves.
Product multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & kLow32, a1 = a >> 32;
  const std::uint64_t b0 = b & kLow32, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // At most 3 * (2^32 - 1): no overflow.
  const std::uint64_t middle = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kLow32)};
}

}  // namespace

Ratio multiply_divide(std::uint64_t a, std::uint64_t b, std::uint64_t d) {
  const Product p = multiply(a, b);
  // The quotient fits 64 bits exactly when the high half is below the divisor.
  if (p.high >= d) return {UINT64_MAX, 0, false};
  // Long division, one bit of the low half at a time; the running remainder stays below d,
  // though shifted it may need a 65th bit, which `carry` holds.
  std::uint64_t remainder = p.high;
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((p.low >> bit) & 1);
    quotient <<= 1;
    if (carry || remainder >= d) {
      remainder -= d;  // wraps back into range when carry was set
      quotient |= 1;
    }
  }
  return {quotient, remainder, true};
}

}  // namespace vortex::services
