/*
 * Hashes each screen buffer in a single libdeflate pass, starting from zero.
 */
#include "export/crc.h"

#include <libdeflate.h>

namespace vortex::exporting {

std::uint32_t pixels_crc(const gfx::Screen& screen) {
  return libdeflate_crc32(0, screen.pixels.data(), screen.pixels.size());
}

std::uint32_t palette_crc(const gfx::Screen& screen) {
  // Reads 768 bytes on from the first entry, so the entries must lie contiguously.
  return libdeflate_crc32(0, screen.palette.entries[0].data(), 256 * 3);
}

}  // namespace vortex::exporting
