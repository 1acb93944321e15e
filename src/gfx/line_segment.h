// Integer line segments: outcode clipping to the screen and the quarter-pixel rasteriser
// (internal to gfx; draw_line and the radius lines of draw_ellipse use it).
#pragma once

#include <cstdint>

#include "gfx/screen.h"

namespace vortex::gfx {

struct Segment {
  int x1, y1, x2, y2;
  friend bool operator==(const Segment&, const Segment&) = default;
};

inline constexpr int kOutsideLeft = 1;
inline constexpr int kOutsideRight = 2;
inline constexpr int kOutsideTop = 4;
inline constexpr int kOutsideBottom = 8;

// Bit 1 for x < 0, bit 2 for x > 319, bit 4 for y < 0, bit 8 for y > 199.
int outcode(int x, int y);

// h × u / w rounded to nearest with halves away from zero, computed exactly in integers:
// q = h / w and v = 2 × (h − q × w) × u / w, both truncated, then q × u + the halved v.
std::int64_t clip_offset(std::int64_t h, std::int64_t u, std::int64_t w);

// Moves the end points onto the screen edges, the first end point while it lies outside,
// then the second; false when the segment misses the screen.
bool clip_segment(Segment& segment);

// Clips the segment, then plots from the end with the smaller column, stepping to the next
// row (or column) once the true line is a quarter pixel past the current one.
void draw_segment(Screen& screen, Segment segment, std::uint8_t colour);

}  // namespace vortex::gfx
