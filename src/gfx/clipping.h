// Which pixels of a point or an axis-parallel run lie on the screen.
#pragma once

#include <optional>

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
std::optional<int> pixel_offset(float x, float y);

}  // namespace vortex::gfx
