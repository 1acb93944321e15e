#include "gfx/coordinates.h"
#include "gfx/ellipse_geometry.h"
#include "gfx/line_segment.h"
#include "gfx/plot.h"
#include "gfx/runtime_error.h"
#include "gfx/shapes.h"

namespace vortex::gfx {

namespace {

struct Outline {
  Screen& screen;
  const EllipseParameters& parameters;
  int cx;
  int cy;
  std::uint8_t colour;

  void emit(const OutlinePoint& point) const {
    if (!parameters.selects(point.position)) return;
    const bool vertical = parameters.aspect.axis == ScaledAxis::vertical;
    const int f = parameters.aspect.factor;
    const int x = cx + (vertical ? point.dx : scale_offset(f, point.dx));
    const int y = cy + (vertical ? scale_offset(f, point.dy) : point.dy);
    plot_if_on_screen(screen, x, y, colour);
    if (ends_with_radius_line(parameters.start, point.position)) {
      draw_segment(screen, {x, y, cx, cy}, colour);
    }
    if (ends_with_radius_line(parameters.end, point.position)) {
      draw_segment(screen, {x, y, cx, cy}, colour);
    }
  }

  static bool ends_with_radius_line(const std::optional<ArcEnd>& end, int position) {
    return end && end->radius_line && end->position == position;
  }
};

}  // namespace

// Pixel rule: every point of the midpoint circle of radius r, its eight-way table giving
// (cx ± offset, cy ± offset) with one axis scaled by s(v), whose arc_position the arc
// selects, is written where it lies on the screen.
void draw_ellipse(Screen& screen, float cx, float cy, float radius, int colour,
                  const EllipseOptions& options) {
  require_graphics_mode(screen);
  if (colour < -1) throw RuntimeError(kIllegalFunctionCall);
  const EllipseParameters parameters = ellipse_parameters(radius, options);
  const auto icx = round_coordinate(cx), icy = round_coordinate(cy);
  if (!icx || !icy) return;  // a centre beyond 16 bits is off the screen
  const Outline outline{screen, parameters, *icx, *icy, resolve_colour(colour, screen.text_colour)};

  int x = 0, y = parameters.radius, d = 1 - parameters.radius;
  for (;;) {
    for (const OutlinePoint& point : outline_points(x, y, parameters.octant_length)) {
      outline.emit(point);
    }
    if (x >= y) break;
    if (d >= 0) {
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
}

}  // namespace vortex::gfx
