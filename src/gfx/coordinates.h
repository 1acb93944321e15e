// How numbers passed to the drawing operations become pixel positions and colours.
#pragma once

#include <cstdint>
#include <optional>

namespace vortex::gfx {

// A coordinate rounded to nearest, ties to even, as a 16-bit signed value; empty for NaN,
// infinities and values whose rounded value lies outside -32768..32767 (treated as off the
// screen by every operation).
std::optional<int> round_coordinate(float value);

// Colour argument of the rectangle, line, ellipse and fill operations: -1 is text_colour,
// any other value is taken mod 256.
std::uint8_t resolve_colour(int colour, std::uint8_t text_colour);

}  // namespace vortex::gfx
