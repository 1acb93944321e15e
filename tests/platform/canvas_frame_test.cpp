/*
 * Checks the conversion of the palette-indexed screen to RGBA bytes, and the frame that repeats it
 * only when the picture has changed. Both tests enter graphics mode first, which supplies the
 * default palette, then edit pixels and palette entries directly and read the result back through
 * rgba_at.
 */
#include "platform/web/canvas_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace vortex::platform::web {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Pixels lie row by row, four bytes each: (5, 2) starts at byte 4 * (2 * 320 + 5) = 2580.
Rgba rgba_at(const std::uint8_t* rgba, int x, int y) {
  const std::uint8_t* p = rgba + 4 * (y * gfx::kScreenWidth + x);
  return {p[0], p[1], p[2], p[3]};
}

TEST(ScreenToRgba, ShowsEachPixelThroughThePaletteAtRoundedIntensities) {
  gfx::Screen screen;
  gfx::enter_graphics_mode(screen);
  screen.palette.entries[200] = {63, 32, 1};
  screen.palette.entries[201] = {21, 11, 10};
  screen.pixels[2 * 320 + 5] = 200;
  screen.pixels[199 * 320 + 319] = 201;
  screen.pixels[0] = 7;
  std::vector<std::uint8_t> rgba(kRgbaBytes);
  screen_to_rgba(screen, std::span<std::uint8_t, kRgbaBytes>(rgba.data(), kRgbaBytes));
  // round(v * 255 / 63): 63 -> 255, 32 -> 129.52 -> 130, 1 -> 4.05 -> 4, 21 -> 85,
  // 11 -> 44.52 -> 45, 10 -> 40.48 -> 40; the default palette's light grey 42 -> 170.
  EXPECT_EQ(rgba_at(rgba.data(), 5, 2), (Rgba{255, 130, 4, 255}));
  EXPECT_EQ(rgba_at(rgba.data(), 319, 199), (Rgba{85, 45, 40, 255}));
  EXPECT_EQ(rgba_at(rgba.data(), 0, 0), (Rgba{170, 170, 170, 255}));
  // An untouched neighbour shows colour 0, still with full alpha.
  EXPECT_EQ(rgba_at(rgba.data(), 6, 2), (Rgba{0, 0, 0, 255}));
}

TEST(CanvasFrame, IsRemadeOnlyWhenThePixelsOrThePaletteChanged) {
  gfx::Screen screen;
  gfx::enter_graphics_mode(screen);
  CanvasFrame frame;
  // The first update has nothing to compare with and must produce a frame.
  EXPECT_TRUE(frame.update(screen));
  EXPECT_FALSE(frame.update(screen));

  screen.pixels[1000] = 15;
  EXPECT_TRUE(frame.update(screen));
  EXPECT_EQ(rgba_at(frame.rgba(), 1000 % 320, 1000 / 320), (Rgba{255, 255, 255, 255}));
  EXPECT_FALSE(frame.update(screen));

  // Only the palette changes; pixel 1000, at (40, 3), still holds 15 but must turn green.
  screen.palette.entries[15] = {0, 63, 0};
  EXPECT_TRUE(frame.update(screen));
  EXPECT_EQ(rgba_at(frame.rgba(), 1000 % 320, 1000 / 320), (Rgba{0, 255, 0, 255}));

  // The text cursor and colour are not part of the picture.
  screen.cursor_row = 5;
  screen.text_colour = 3;
  EXPECT_FALSE(frame.update(screen));
}

}  // namespace
}  // namespace vortex::platform::web
