/*
 * Checks how palette entries of six-bit red, green and blue become eight-bit colours: one
 * component first, then whole tables as byte triples and as packed 32-bit pixels.
 */
#include "gfx/display_colour.h"

#include <gtest/gtest.h>

namespace vortex::gfx {
namespace {

TEST(DisplayIntensity, RoundsSixBitComponentsToEightBits) {
  // The scale is 255 / 63, rounded to the nearest: 32 gives 129.52, so 130. The last case sets a
  // bit above the low six and must show as 21 does.
  const struct {
    std::uint8_t component;
    std::uint8_t shown;
  } cases[] = {{0, 0},    {1, 4},    {2, 8},    {10, 40},  {21, 85},
               {32, 130}, {42, 170}, {62, 251}, {63, 255}, {64 + 21, 85}};
  for (const auto& c : cases) {
    EXPECT_EQ(display_intensity(c.component), c.shown) << int(c.component);
  }
}

TEST(DisplayColours, EachEntryShownRedGreenBlue) {
  PaletteEntries entries{};
  entries[0] = {63, 0, 0};
  entries[7] = {0, 42, 1};
  entries[255] = {31, 63, 63};
  const std::array<Rgb, 256> colours = display_colours(entries);
  EXPECT_EQ(colours[0], (Rgb{255, 0, 0}));
  EXPECT_EQ(colours[7], (Rgb{0, 170, 4}));
  EXPECT_EQ(colours[255], (Rgb{125, 255, 255}));
  EXPECT_EQ(colours[1], (Rgb{0, 0, 0}));
}

TEST(DisplayArgb, RedInTheThirdByteBlueInTheLowestOpaque) {
  PaletteEntries entries{};
  entries[3] = {63, 0, 0};
  entries[4] = {0, 42, 0};
  entries[5] = {0, 0, 1};
  const std::array<std::uint32_t, 256> argb = display_argb(entries);
  EXPECT_EQ(argb[3], 0xFFFF0000u);
  EXPECT_EQ(argb[4], 0xFF00AA00u);
  EXPECT_EQ(argb[5], 0xFF000004u);
  // An entry left at zero is black, yet its alpha byte is still full.
  EXPECT_EQ(argb[0], 0xFF000000u);
}

}  // namespace
}  // namespace vortex::gfx
