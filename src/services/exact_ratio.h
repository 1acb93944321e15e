// a * b / d for 64-bit operands whose product outgrows 64 bits, exactly, in 64-bit
// arithmetic alone (the product held as two halves), so that every target computes the same.
#pragma once

#include <cstdint>

namespace vortex::services {

struct Ratio {
  std::uint64_t quotient = 0;   // floor(a * b / d), UINT64_MAX when it does not fit
  std::uint64_t remainder = 0;  // a * b - quotient * d, when it fits
  bool fits = true;             // false when the quotient is 2^64 or more
};

// floor(a * b / d) and its remainder; d must not be 0.
Ratio multiply_divide(std::uint64_t a, std::uint64_t b, std::uint64_t d);

// floor(a * b / d), UINT64_MAX when it does not fit.
inline std::uint64_t multiply_divide_floor(std::uint64_t a, std::uint64_t b, std::uint64_t d) {
  return multiply_divide(a, b, d).quotient;
}

// ceil(a * b / d), UINT64_MAX when it does not fit.
inline std::uint64_t multiply_divide_ceil(std::uint64_t a, std::uint64_t b, std::uint64_t d) {
  const Ratio r = multiply_divide(a, b, d);
  if (!r.fits || (r.remainder != 0 && r.quotient == UINT64_MAX)) return UINT64_MAX;
  return r.quotient + (r.remainder != 0 ? 1 : 0);
}

}  // namespace vortex::services
