// The demo's numeric model: singles stored, expressions in 80-bit extended precision,
// integer arguments rounded to nearest with ties to even.
#pragma once

#include <cmath>

#include "gfx/extended.h"

namespace vortex::demo {

using gfx::Extended;
using gfx::operator""_ext;

// A single widened for an expression evaluated in extended precision.
inline Extended ext(float v) {
  return static_cast<Extended>(v);
}

// An integer argument (colour, row, column, index): nearest, ties to even.
inline int to_int(Extended v) {
  return static_cast<int>(std::nearbyint(v));
}

// The largest integer not above v, as an extended value.
inline Extended floor_ext(Extended v) {
  return std::floor(v);
}

}  // namespace vortex::demo
