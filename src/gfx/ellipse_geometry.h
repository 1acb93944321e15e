// The integer working values of draw_ellipse, derived from its float arguments, and the
// eight-way symmetric point table of the midpoint outline (internal to gfx).
#pragma once

#include <array>
#include <optional>

#include "gfx/shapes.h"

namespace vortex::gfx {

enum class ScaledAxis { vertical, horizontal };

// One axis of the circle is shrunk to aspect_factor / 256 of the radius.
struct AspectFactor {
  int factor;
  ScaledAxis axis;
  friend bool operator==(const AspectFactor&, const AspectFactor&) = default;
};

// Applied to the vertical axis when no aspect is given: round on a 4:3 display.
inline constexpr int kDefaultAspectFactor = 214;
// The largest angle magnitude accepted: 2π as a single.
inline constexpr float kFullTurn = 6.2831855f;

// round(r × 0.70710677) in extended precision, ties to even: one eighth of the outline.
int octant_length(int radius);

// f and its axis: 214 vertical by default; round(256 × a) vertical for a ≤ 1; round(256 / a)
// horizontal for a > 1. A NaN or negative aspect is run-time error 5.
AspectFactor aspect_factor(std::optional<float> aspect);

// s(v) = floor((f × v + 128) / 256) for v ≥ 0; a negative offset scales as −s(−v).
int scale_offset(int factor, int offset);

// round(|angle| × 1.2732395 × R) in extended precision, ties to even.
int angle_position(float angle, int octant_length);

// One end of an arc: its arc_position, and whether a line to the centre is drawn from it.
struct ArcEnd {
  int position;
  bool radius_line;
  friend bool operator==(const ArcEnd&, const ArcEnd&) = default;
};

struct EllipseParameters {
  int radius;
  int octant_length;
  AspectFactor aspect;
  std::optional<ArcEnd> start;
  std::optional<ArcEnd> end;

  // Both ends included; with start > end the arc runs through position 0.
  bool selects(int position) const;
};

// Validates and converts radius, angles and aspect: a NaN or negative radius, or an angle
// that is NaN or beyond ±2π, is run-time error 5; a radius rounding to 32768 or more is 6.
EllipseParameters ellipse_parameters(float radius, const EllipseOptions& options);

// An outline point relative to the centre (rows grow downwards) before scaling.
struct OutlinePoint {
  int dx;
  int dy;
  int position;
  friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

// The eight points emitted for one (x, y) step of the midpoint circle.
std::array<OutlinePoint, 8> outline_points(int x, int y, int octant_length);

}  // namespace vortex::gfx
