// CRC-32 of the screen's pixels and palette, as the frame trace prints them.
#pragma once

#include <cstdint>

#include "gfx/screen.h"

namespace vortex::exporting {

std::uint32_t pixels_crc(const gfx::Screen& screen);
std::uint32_t palette_crc(const gfx::Screen& screen);

}  // namespace vortex::exporting
