// The adapter's 8x8 character set (code page 437): 8 rows per code, top row first, most
// significant bit leftmost.
#pragma once

#include <array>
#include <cstdint>

namespace vortex::gfx {

extern const std::array<std::array<std::uint8_t, 8>, 256> kFont8x8;

}  // namespace vortex::gfx
