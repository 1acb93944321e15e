/*
 * Runs zlib's CRC-32 over the screen's raw bytes.
 */
#include "export/crc.h"

#include <zlib.h>

namespace vortex::exporting {

std::uint32_t pixels_crc(const gfx::Screen& screen) {
  return static_cast<std::uint32_t>(
      crc32(0L, screen.pixels.data(), static_cast<uInt>(screen.pixels.size())));
}

std::uint32_t palette_crc(const gfx::Screen& screen) {
  // Starts at entry 0 and reads 768 bytes, so the entries must stay contiguous at three bytes
  // each.
  return static_cast<std::uint32_t>(
      crc32(0L, screen.palette.entries[0].data(), static_cast<uInt>(256 * 3)));
}

}  // namespace vortex::exporting
