// A screen already in graphics mode, and small readers of its pixels, for the gfx tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "gfx/screen.h"

namespace vortex::gfx {

struct GfxTest : ::testing::Test {
  Screen screen;

  GfxTest() { enter_graphics_mode(screen); }

  // The colour at column x, row y (both on the screen).
  std::uint8_t at(int x, int y) const { return screen.pixels[y * kScreenWidth + x]; }

  // How many pixels of the whole screen hold the colour.
  int count(std::uint8_t colour) const {
    return static_cast<int>(std::count(screen.pixels.begin(), screen.pixels.end(), colour));
  }

  // How many pixels of columns x1..x2, rows y1..y2 (inclusive, on the screen) hold the colour.
  int count_in(int x1, int y1, int x2, int y2, std::uint8_t colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += at(x, y) == colour;
    return n;
  }
};

}  // namespace vortex::gfx
