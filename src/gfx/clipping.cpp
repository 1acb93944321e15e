/*
 * Orders a run's ends, then drops or trims it: 5 to -3 within an extent of 4 gives 0..3.
 */
#include "gfx/clipping.h"

#include <algorithm>

namespace vortex::gfx {

std::optional<Span> clip_span(int a, int b, int extent) {
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  if (high < 0 || low >= extent) return std::nullopt;
  return Span{std::max(low, 0), std::min(high, extent - 1)};
}

}  // namespace vortex::gfx
