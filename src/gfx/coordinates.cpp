#include "gfx/coordinates.h"

#include <cmath>

namespace vortex::gfx {

std::optional<int> round_coordinate(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  const float rounded = std::nearbyint(value);  // the default rounding mode: ties to even
  if (rounded < -32768.0f || rounded > 32767.0f) return std::nullopt;
  return static_cast<int>(rounded);
}

std::uint8_t resolve_colour(int colour, std::uint8_t text_colour) {
  if (colour == -1) return text_colour;
  return static_cast<std::uint8_t>(static_cast<unsigned>(colour) & 0xFFu);
}

}  // namespace vortex::gfx
