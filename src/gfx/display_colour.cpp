/*
 * Converts the 256 palette entries to display colours as byte triples, then packs those same
 * triples into opaque pixels, so both forms agree.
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

std::array<std::uint32_t, 256> display_argb(const PaletteEntries& entries) {
  const std::array<Rgb, 256> rgb = display_colours(entries);
  std::array<std::uint32_t, 256> argb;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    // Entry {42, 21, 0} shows as {170, 85, 0} and packs to 0xFFAA5500.
    argb[i] =
        0xFF000000u | std::uint32_t{rgb[i][0]} << 16 | std::uint32_t{rgb[i][1]} << 8 | rgb[i][2];
  }
  return argb;
}

}  // namespace vortex::gfx
