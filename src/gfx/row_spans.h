// Which rows of the screen differ between two pictures, as spans of rows, and the arithmetic
// of such spans: what a presenter that keeps the last picture it showed draws again. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/screen.h"

namespace vortex::gfx {

// Rows first to end - 1 (of the screen, or of a picture made from it).
struct RowSpan {
  int first = 0;
  int end = 0;
  bool empty() const { return end <= first; }
  bool operator==(const RowSpan&) const = default;
};

// The rows in which the next picture differs from the one before: a pixel of another index,
// or of an index whose colour changed (recoloured[index], for the colours the two palettes
// show differently). Spans no more than join_gap unchanged rows apart are joined into one.
std::vector<RowSpan> changed_rows(const std::array<std::uint8_t, kPixelCount>& before,
                                  const std::array<std::uint8_t, kPixelCount>& after,
                                  const std::array<bool, 256>& recoloured, int join_gap);

// Adds the span to spans (in order, none overlapping or touching), joining the spans it
// overlaps or touches.
void add_span(std::vector<RowSpan>& spans, RowSpan span);

}  // namespace vortex::gfx
