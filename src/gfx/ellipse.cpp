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

// Calls step(x, y) for each step of the midpoint circle of the radius, from (0, r) to the
// diagonal.
template <typename Step>
void for_each_midpoint_step(int radius, Step step) {
  int x = 0, y = radius, d = 1 - radius;
  for (;;) {
    step(x, y);
    if (x >= y) break;
    if (d >= 0) {
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
}

// The whole outline, with neither arc nor radius line: the eight points of the table for each
// step, plotted from the four scaled offsets (s(-v) = -s(v)). The test against the screen is
// left out when the bounding box lies inside it.
template <bool kInside>
void draw_whole_outline(Screen& screen, const EllipseParameters& parameters, int cx, int cy,
                        std::uint8_t colour) {
  const bool vertical = parameters.aspect.axis == ScaledAxis::vertical;
  const int f = parameters.aspect.factor;
  const auto plot = [&](int px, int py) {
    if constexpr (kInside) {
      pixel_at(screen, px, py) = colour;
    } else {
      plot_if_on_screen(screen, px, py, colour);
    }
  };
  for_each_midpoint_step(parameters.radius, [&](int x, int y) {
    const int hx = vertical ? x : scale_offset(f, x), hy = vertical ? y : scale_offset(f, y);
    const int vx = vertical ? scale_offset(f, x) : x, vy = vertical ? scale_offset(f, y) : y;
    plot(cx + hy, cy - vx);
    plot(cx - hx, cy - vy);
    plot(cx - hy, cy + vx);
    plot(cx + hx, cy + vy);
    plot(cx + hx, cy - vy);
    plot(cx - hy, cy - vx);
    plot(cx - hx, cy + vy);
    plot(cx + hy, cy + vx);
  });
}

// Whether every outline point lies on the screen: its farthest offsets do.
bool outline_inside_screen(const EllipseParameters& parameters, int cx, int cy) {
  const int r = parameters.radius;
  const bool vertical = parameters.aspect.axis == ScaledAxis::vertical;
  const int across = vertical ? r : scale_offset(parameters.aspect.factor, r);
  const int down = vertical ? scale_offset(parameters.aspect.factor, r) : r;
  return cx - across >= 0 && cx + across < kScreenWidth && cy - down >= 0 &&
         cy + down < kScreenHeight;
}

}  // namespace

// Pixel rule: every point of the midpoint circle of radius r, its eight-way table giving
// (cx ± offset, cy ± offset) with one axis scaled by s(v), whose position along the outline
// the arc selects, is written where it lies on the screen.
void draw_ellipse(Screen& screen, float cx, float cy, float radius, int colour,
                  const EllipseOptions& options) {
  require_graphics_mode(screen);
  if (colour < -1) throw RuntimeError(kIllegalFunctionCall);
  const EllipseParameters parameters = ellipse_parameters(radius, options);
  const auto icx = round_coordinate(cx), icy = round_coordinate(cy);
  if (!icx || !icy) return;  // a centre beyond 16 bits is off the screen
  const std::uint8_t value = resolve_colour(colour, screen.text_colour);
  if (!parameters.start && !parameters.end) {
    if (outline_inside_screen(parameters, *icx, *icy)) {
      draw_whole_outline<true>(screen, parameters, *icx, *icy, value);
    } else {
      draw_whole_outline<false>(screen, parameters, *icx, *icy, value);
    }
    return;
  }
  const Outline outline{screen, parameters, *icx, *icy, value};
  for_each_midpoint_step(parameters.radius, [&](int x, int y) {
    for (const OutlinePoint& point : outline_points(x, y, parameters.octant_length)) {
      outline.emit(point);
    }
  });
}

}  // namespace vortex::gfx
