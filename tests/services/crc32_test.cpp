/*
 * Holds crc32 and its incremental form crc32_update to zlib's result, on a fixed string, on empty
 * input and on seeded random bytes.
 */
#include "services/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vortex::services {
namespace {

TEST(Crc32, IsZlibsChecksum) {
  const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc32(check), 0xCBF43926u);  // the polynomial's published check value
  EXPECT_EQ(crc32({}), 0u);
  std::mt19937 random(30);
  for (const std::size_t size : {1u, 7u, 768u, 64000u}) {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    EXPECT_EQ(crc32(bytes), ::crc32(0L, bytes.data(), static_cast<uInt>(size))) << size;
    // In two parts, carried through the register.
    const std::span<const std::uint8_t> all(bytes);
    // The caller supplies the all-ones start and the final inversion. Size 1 splits into 0 and 1
    // bytes, so an empty part must leave the register as it is.
    const std::uint32_t first = crc32_update(0xFFFFFFFFu, all.first(size / 2));
    EXPECT_EQ(crc32_update(first, all.subspan(size / 2)) ^ 0xFFFFFFFFu, crc32(bytes)) << size;
  }
}

}  // namespace
}  // namespace vortex::services
