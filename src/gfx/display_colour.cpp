/*
 * Converts all 256 palette entries at once through display_intensity, for lookup by pixel value; a
 * component of 42 becomes 170.
 */
#include "gfx/display_colour.h"

namespace vortex::gfx {

std::array<Rgb, 256> display_colours(const PaletteEntries& entries) {
  std::array<Rgb, 256> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& entry = entries[i];
    colours[i] = {display_intensity(entry[0]), display_intensity(entry[1]),
                  display_intensity(entry[2])};
  }
  return colours;
}

}  // namespace vortex::gfx
