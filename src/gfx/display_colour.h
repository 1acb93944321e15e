// How the palette is shown on an 8-bit-per-channel display: the one conversion the window, the
// page and the exports share.
#pragma once

#include <array>
#include <cstdint>

#include "gfx/screen.h"

namespace vortex::gfx {

using Rgb = std::array<std::uint8_t, 3>;  // red, green, blue, 0 to 255

// 0 is black and 63 full intensity: round(v * 255 / 63), in integers (255 / 63 = 85 / 21, and
// v * 85 mod 21 is never a tie). Only the low 6 bits of the component count.
constexpr std::uint8_t display_intensity(std::uint8_t component) {
  const int v = component & 63;
  return static_cast<std::uint8_t>((v * 85 + 10) / 21);
}

// The colour every entry shows.
std::array<Rgb, 256> display_colours(const PaletteEntries& entries);

// The same colours as 32-bit pixels, 0xFFRRGGBB: what the enlargement, the window's surface
// and the video's conversion take.
std::array<std::uint32_t, 256> display_argb(const PaletteEntries& entries);

}  // namespace vortex::gfx
