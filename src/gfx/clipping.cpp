#include "gfx/clipping.h"

#include <algorithm>

#include "gfx/coordinates.h"
#include "gfx/screen.h"

namespace vortex::gfx {

std::optional<Span> clip_span(int a, int b, int extent) {
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  if (high < 0 || low >= extent) return std::nullopt;
  return Span{std::max(low, 0), std::min(high, extent - 1)};
}

std::optional<int> pixel_offset(float x, float y) {
  const std::optional<int> column = round_coordinate(x);
  const std::optional<int> row = round_coordinate(y);
  if (!column || !row) return std::nullopt;
  if (*column < 0 || *column >= kScreenWidth || *row < 0 || *row >= kScreenHeight) {
    return std::nullopt;
  }
  return *row * kScreenWidth + *column;
}

}  // namespace vortex::gfx
