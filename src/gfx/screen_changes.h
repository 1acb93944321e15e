// Where two pictures of the screen differ, as spans of rows each with the columns that
// changed in it, and the arithmetic of such areas: what a presenter that keeps the last
// picture it showed draws again. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/screen.h"

namespace vortex::gfx {

// Rows (or columns) first to end - 1, of the screen or of a picture made from it.
struct RowSpan {
  int first = 0;
  int end = 0;
  bool empty() const { return end <= first; }
  bool operator==(const RowSpan&) const = default;
};

// The columns `columns` of the rows `rows`.
struct Area {
  RowSpan rows;
  RowSpan columns;
  bool operator==(const Area&) const = default;
};

// The rows in which the next picture differs from the one before, each span with the columns
// from its first to its last pixel that differs: a pixel of another index, or of an index
// whose colour changed (recoloured[index], for the colours the two palettes show
// differently). Spans no more than join_gap unchanged rows apart are joined into one.
std::vector<Area> changed_areas(const std::array<std::uint8_t, kPixelCount>& before,
                                const std::array<std::uint8_t, kPixelCount>& after,
                                const std::array<bool, 256>& recoloured, int join_gap);

// Adds the area to areas (in order of their rows, no two of which overlap or touch): the
// areas whose rows overlap or touch its rows become one with it, over all their columns.
void add_area(std::vector<Area>& areas, Area area);

}  // namespace vortex::gfx
