// Lines, ellipses and bounded fills.
#pragma once

#include <optional>

#include "gfx/screen.h"

namespace vortex::gfx {

// Solid line from (x1, y1) to (x2, y2), both ends included: integer outcode clipping, then
// the quarter-pixel error term.
void draw_line(Screen& screen, float x1, float y1, float x2, float y2, int colour);

struct EllipseOptions {
  std::optional<float> start{};  // radians; negative also draws a radius line
  std::optional<float> end{};
  std::optional<float> aspect{};  // vertical over horizontal radius
};

// Midpoint-circle outline of the radius about (cx, cy), one axis shrunk by the aspect (the
// vertical to 214 / 256 when none is given, round on a 4:3 display); with start or end, only
// the arc between them, by position along the outline. The working values and the arc's
// selection are in ellipse_geometry.h.
void draw_ellipse(Screen& screen, float cx, float cy, float radius, int colour,
                  const EllipseOptions& options = {});

// Paints the region around (x, y) bounded by border colour (-1: the paint colour), run by run.
void flood_fill(Screen& screen, float x, float y, int paint, int border);

}  // namespace vortex::gfx
