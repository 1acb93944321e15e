// The counted loop over a single: v = from to bound step s, stepped in single arithmetic.
#pragma once

#include "demo/numeric.h"

namespace vortex::demo {

struct CountedLoop {
  float from;
  float bound;
  float step;

  // Tested before each pass: v > bound for a step that is not negative, v < bound otherwise.
  constexpr bool done(float v) const { return step < 0.0f ? v < bound : v > bound; }
  // After each pass: v + step rounded to single.
  float next(float v) const { return static_cast<float>(ext(v) + ext(step)); }
};

}  // namespace vortex::demo
