// Which pixels of a point or an axis-parallel run lie on the screen.
#pragma once

#include <optional>

#include "gfx/coordinates.h"
#include "gfx/screen.h"

namespace vortex::gfx {

// An inclusive run of columns or rows, first <= last.
struct Span {
  int first;
  int last;
  bool operator==(const Span&) const = default;
};

// The part of the run from a to b (either order, both included) that lies in 0..extent-1;
// empty when no part does.
std::optional<Span> clip_span(int a, int b, int extent);

// Byte offset in pixels of the rounded (x, y); empty when the point is off the screen.
inline std::optional<int> pixel_offset(float x, float y) {
  const float column = round_half_even(x);
  const float row = round_half_even(y);
  // Rounded values beyond 16 bits lie off the screen too; NaN fails every comparison.
  const bool on_screen = column >= 0.0f && column <= static_cast<float>(kScreenWidth - 1) &&
                         row >= 0.0f && row <= static_cast<float>(kScreenHeight - 1);
  if (!on_screen) return std::nullopt;
  return static_cast<int>(row) * kScreenWidth + static_cast<int>(column);
}

}  // namespace vortex::gfx
