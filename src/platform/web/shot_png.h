// The page's screenshot, byte for byte the file F12 writes in the window at --shot-size
// 320x200: an 8-bit palette PNG of the 320x200 screen with the IHDR, PLTE, pHYs (6 by 5 pixels per
// unit: each pixel 5 wide by 6 tall), IDAT and IEND chunks in that order, the image data split into
// IDAT chunks of 8192 bytes as the window's writer makes them. The browser has no zlib of the
// program's own: the page compresses the rows (zlib's format at its default settings, which give
// the window's bytes) and the module wraps them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/screen.h"

namespace vortex::platform::web {

// The image data before compression: each row of the screen behind a filter byte of 0 (none).
std::vector<std::uint8_t> shot_rows(const gfx::Screen& screen);

// The whole file, around the compressed rows (a zlib stream of shot_rows).
std::vector<std::uint8_t> shot_png(const gfx::PaletteEntries& palette,
                                   std::span<const std::uint8_t> compressed_rows);

// The IDAT chunks hold at most this many bytes of the compressed rows each.
inline constexpr std::size_t kShotIdatBytes = 8192;

}  // namespace vortex::platform::web
