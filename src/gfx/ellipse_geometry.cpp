/*
 * Reduces an ellipse's float arguments to integers and numbers the points of its outline, so that
 * an arc becomes a range of positions. The rounded radius gives the octant length, and both the
 * arc ends and the outline points are measured in it, so they compare directly. Positions belong
 * to the unscaled circle; the aspect factor shrinks only the offsets.
 */
#include "gfx/ellipse_geometry.h"

#include <cmath>

#include "gfx/extended.h"
#include "gfx/runtime_error.h"

namespace vortex::gfx {

namespace {

constexpr float kOctantRatio = 0.70710677f;        // 1 / √2
constexpr float kPositionsPerRadian = 1.2732395f;  // 4 / π
constexpr float kLargestRadius = 32767.0f;

int round_to_int(Extended value) {
  return static_cast<int>(std::nearbyint(value));
}

std::optional<ArcEnd> arc_end(std::optional<float> angle, int octant) {
  if (!angle) return std::nullopt;
  // The negated comparison also rejects NaN, which a plain greater-than test would let through.
  if (!(std::fabs(*angle) <= kFullTurn)) throw RuntimeError(kIllegalFunctionCall);
  return ArcEnd{angle_position(*angle, octant), *angle < 0.0f};
}

}  // namespace

int octant_length(int radius) {
  return round_to_int(static_cast<Extended>(radius) * static_cast<Extended>(kOctantRatio));
}

AspectFactor aspect_factor(std::optional<float> aspect) {
  if (!aspect) return {kDefaultAspectFactor, ScaledAxis::vertical};
  const float a = *aspect;
  if (!(a >= 0.0f)) throw RuntimeError(kIllegalFunctionCall);
  if (a <= 1.0f) return {round_to_int(256.0_ext * static_cast<Extended>(a)), ScaledAxis::vertical};
  return {round_to_int(256.0_ext / static_cast<Extended>(a)), ScaledAxis::horizontal};
}

int scale_offset(int factor, int offset) {
  // Mirrored because the shift rounds down: with factor 128, offsets 1 and -1 give 1 and -1, where
  // the formula alone would turn -1 into 0.
  if (offset < 0) return -scale_offset(factor, -offset);
  return (factor * offset + 128) >> 8;
}

int angle_position(float angle, int octant) {
  return round_to_int(static_cast<Extended>(std::fabs(angle)) *
                      static_cast<Extended>(kPositionsPerRadian) * static_cast<Extended>(octant));
}

bool EllipseParameters::selects(int position) const {
  if (start && end) {
    if (start->position <= end->position) {
      return position >= start->position && position <= end->position;
    }
    return position <= end->position || position >= start->position;
  }
  if (start) return position >= start->position;
  if (end) return position <= end->position;
  return true;
}

EllipseParameters ellipse_parameters(float radius, const EllipseOptions& options) {
  if (!(radius >= 0.0f)) throw RuntimeError(kIllegalFunctionCall);
  const float rounded = std::nearbyint(radius);
  // Tested before the cast, which is undefined for a float beyond int; an infinite radius also
  // ends here.
  if (rounded > kLargestRadius) throw RuntimeError(kOverflow);
  const int r = static_cast<int>(rounded);
  const int octant = octant_length(r);
  EllipseParameters parameters{r, octant, aspect_factor(options.aspect), std::nullopt,
                               std::nullopt};
  parameters.start = arc_end(options.start, octant);
  parameters.end = arc_end(options.end, octant);
  return parameters;
}

// At x = 0 the points coincide in pairs: with octant 71 the rightmost one has positions 0 and 568,
// so an arc reaching either end includes it.
std::array<OutlinePoint, 8> outline_points(int x, int y, int octant) {
  const int r2 = 2 * octant, r4 = 4 * octant, r6 = 6 * octant, r8 = 8 * octant;
  return {{
      {y, -x, x},
      {-x, -y, r2 + x},
      {-y, x, r4 + x},
      {x, y, r6 + x},
      {x, -y, r2 - x},
      {-y, -x, r4 - x},
      {-x, y, r6 - x},
      {y, x, r8 - x},
  }};
}

}  // namespace vortex::gfx
