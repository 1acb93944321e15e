/*
 * Reduces a colour argument to a byte, testing -1 first because the mask would make it 255.
 */
#include "gfx/coordinates.h"

namespace vortex::gfx {

std::uint8_t resolve_colour(int colour, std::uint8_t text_colour) {
  if (colour == -1) return text_colour;
  return static_cast<std::uint8_t>(static_cast<unsigned>(colour) & 0xFFu);
}

}  // namespace vortex::gfx
