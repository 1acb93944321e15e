// CRC-32 with the reflected polynomial 0xEDB88320, the checksum of zlib, PNG and the frame
// trace, for code that has no compression library to ask: the page's module and the core's trace
// program.
#pragma once

#include <cstdint>
#include <span>

namespace vortex::services {

// The register after bytes, from crc (neither inverted: a whole checksum starts from and is
// inverted with 0xFFFFFFFF, as crc32 does).
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

inline std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  return crc32_update(0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu;
}

}  // namespace vortex::services
