#include <cstdlib>
#include <utility>

#include "gfx/coordinates.h"
#include "gfx/line_segment.h"
#include "gfx/plot.h"
#include "gfx/shapes.h"

namespace vortex::gfx {

int outcode(int x, int y) {
  int code = 0;
  if (x < 0) code |= kOutsideLeft;
  if (x > kScreenWidth - 1) code |= kOutsideRight;
  if (y < 0) code |= kOutsideTop;
  if (y > kScreenHeight - 1) code |= kOutsideBottom;
  return code;
}

std::int64_t clip_offset(std::int64_t h, std::int64_t u, std::int64_t w) {
  const std::int64_t q = h / w;
  const std::int64_t r = h - q * w;
  const std::int64_t v = (2 * r * u) / w;
  const std::int64_t half = v >= 0 ? (v + 1) >> 1 : v >> 1;  // arithmetic shift of v < 0
  return q * u + half;
}

namespace {

// Moves (px, py) onto the boundary named by the lowest set bit of its outcode, towards Q.
// Q lies on the inner side of that boundary, so the divisor is never zero.
void move_to_boundary(int code, int& px, int& py, int qx, int qy) {
  if (code & (kOutsideLeft | kOutsideRight)) {
    const int boundary = (code & kOutsideLeft) ? 0 : kScreenWidth - 1;
    py = static_cast<int>(py + clip_offset(qy - py, boundary - px, qx - px));
    px = boundary;
  } else {
    const int boundary = (code & kOutsideTop) ? 0 : kScreenHeight - 1;
    px = static_cast<int>(px + clip_offset(qx - px, boundary - py, qy - py));
    py = boundary;
  }
}

}  // namespace

// Each move leaves P on a boundary and inside the box spanned by P and Q, so an end point
// needs at most two moves before it is inside or shares an outside bit with the other.
bool clip_segment(Segment& s) {
  for (;;) {
    const int code1 = outcode(s.x1, s.y1);
    const int code2 = outcode(s.x2, s.y2);
    if ((code1 | code2) == 0) return true;
    if (code1 & code2) return false;
    if (code1 != 0) {
      move_to_boundary(code1, s.x1, s.y1, s.x2, s.y2);
    } else {
      move_to_boundary(code2, s.x2, s.y2, s.x1, s.y1);
    }
  }
}

// Pixel rule: from the end with the smaller column, the shallow line plots column xA + j in
// row yA ± floor(ady × j / adx + 3/4), the steep line row yA ± j in column
// xA + floor(adx × j / ady + 3/4); a vertical line plots every row between its ends.
void draw_segment(Screen& screen, Segment segment, std::uint8_t colour) {
  if (!clip_segment(segment)) return;
  int xa = segment.x1, ya = segment.y1, xb = segment.x2, yb = segment.y2;
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const int adx = xb - xa;
  const int dy = yb - ya;
  const int ady = std::abs(dy);
  const int sy = dy >= 0 ? 1 : -1;
  int x = xa, y = ya;
  // The clipped ends lie on the screen and so does every step between them; the plot's own
  // test is a guard, not part of the rule.
  if (ady < adx) {
    int e = 4 * ady - adx;
    for (int i = 0; i <= adx; ++i) {
      plot_if_on_screen(screen, x, y, colour);
      if (e < 0) {
        e += 4 * ady;
      } else {
        e += 4 * (ady - adx);
        y += sy;
      }
      ++x;
    }
  } else if (adx == 0) {
    for (int i = 0; i <= ady; ++i, y += sy) plot_if_on_screen(screen, x, y, colour);
  } else {
    int e = 4 * adx - ady;
    for (int i = 0; i <= ady; ++i) {
      plot_if_on_screen(screen, x, y, colour);
      if (e < 0) {
        e += 4 * adx;
      } else {
        e += 4 * (adx - ady);
        ++x;
      }
      y += sy;
    }
  }
}

// Solid line between the rounded end points, both included, clipped to the screen; a
// coordinate that is not a finite 16-bit value leaves the line undrawn.
void draw_line(Screen& screen, float x1, float y1, float x2, float y2, int colour) {
  require_graphics_mode(screen);
  const auto ix1 = round_coordinate(x1), iy1 = round_coordinate(y1);
  const auto ix2 = round_coordinate(x2), iy2 = round_coordinate(y2);
  if (!ix1 || !iy1 || !ix2 || !iy2) return;
  draw_segment(screen, {*ix1, *iy1, *ix2, *iy2}, resolve_colour(colour, screen.text_colour));
}

}  // namespace vortex::gfx
