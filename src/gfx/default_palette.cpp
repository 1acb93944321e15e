// The palette the adapter loads on entering mode 13h.
#include <cstddef>

#include "gfx/screen.h"

namespace vortex::gfx {
namespace {

using Rgb = std::array<std::uint8_t, 3>;
using Entries = std::array<Rgb, 256>;

constexpr std::array<Rgb, 16> kStandardColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

constexpr std::array<std::uint8_t, 16> kGreyLevels = {0,  5,  8,  11, 14, 17, 20, 24,
                                                      28, 32, 36, 40, 45, 50, 56, 63};

// Five component levels, lowest first, of each group of 24 hues from entry 32 on: high,
// medium and low saturation at intensity 63, then at 28, then at 16.
constexpr std::array<std::array<std::uint8_t, 5>, 9> kHueGroupLevels = {{
    {0, 16, 31, 47, 63},
    {31, 39, 47, 55, 63},
    {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

// Level index of red, green and blue for each hue of a group, running from blue through
// magenta, red, yellow, green and cyan back towards blue.
constexpr std::array<std::array<std::uint8_t, 3>, 24> kHueSteps = {{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};

constexpr std::size_t kFirstGrey = 16;
constexpr std::size_t kFirstHue = 32;

constexpr Entries build_default_palette() {
  Entries entries{};  // entries past the hue groups (248 to 255) stay black
  for (std::size_t i = 0; i < kStandardColours.size(); ++i) entries[i] = kStandardColours[i];
  for (std::size_t i = 0; i < kGreyLevels.size(); ++i) {
    const std::uint8_t level = kGreyLevels[i];
    entries[kFirstGrey + i] = {level, level, level};
  }
  std::size_t index = kFirstHue;
  for (const auto& levels : kHueGroupLevels) {
    for (const auto& step : kHueSteps) {
      entries[index++] = {levels[step[0]], levels[step[1]], levels[step[2]]};
    }
  }
  return entries;
}

}  // namespace

const PaletteEntries& default_palette() {
  static constexpr Entries kDefaultPalette = build_default_palette();
  return kDefaultPalette;
}

}  // namespace vortex::gfx
