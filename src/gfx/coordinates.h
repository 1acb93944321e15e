// How numbers passed to the drawing operations become pixel positions and colours.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

namespace vortex::gfx {

// The nearest integer to value, ties to even, as a single, for |value| <= 2^22; beyond that
// some value of magnitude above 2^21, the value itself for infinities, NaN for NaN. Inline
// and without a library call: set_pixel rounds two coordinates a point.
inline float round_half_even(float value) {
#if FLT_EVAL_METHOD == 0
  // 1.5 * 2^23 + value lies in [2^23, 2^24] where singles are the integers, so the addition
  // itself rounds to nearest, ties to even (the bias is even); the subtraction is exact.
  constexpr float kBias = 12582912.0f;
  return (value + kBias) - kBias;
#else
  return std::nearbyint(value);  // sums kept wider than a single would round twice
#endif
}

// A coordinate rounded to nearest, ties to even, as a 16-bit signed value; empty for NaN,
// infinities and values whose rounded value lies outside -32768..32767 (treated as off the
// screen by every operation).
inline std::optional<int> round_coordinate(float value) {
  const float rounded = round_half_even(value);
  if (!(rounded >= -32768.0f && rounded <= 32767.0f)) return std::nullopt;
  return static_cast<int>(rounded);
}

// Colour argument of the rectangle, line, ellipse and fill operations: -1 is text_colour,
// any other value is taken mod 256.
std::uint8_t resolve_colour(int colour, std::uint8_t text_colour);

}  // namespace vortex::gfx
