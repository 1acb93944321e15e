// The gfx screen fixture with helpers to state pictures as pixel sets or character rows.
#pragma once

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/gfx_fixture.h"
#include "gfx/runtime_error.h"
#include "gfx/screen.h"

namespace vortex::gfx::testing {

struct Pixel {
  int x;
  int y;
  friend auto operator<=>(const Pixel&, const Pixel&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << '(' << p.x << ", " << p.y << ')';
  }
};

using PixelSet = std::set<Pixel>;

class ShapeTest : public GfxTest {
 protected:
  void put(int x, int y, std::uint8_t colour) { screen.pixels[y * kScreenWidth + x] = colour; }

  // Every pixel of the screen that is not 0.
  PixelSet lit_pixels() const {
    PixelSet lit;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (at(x, y) != 0) lit.insert({x, y});
      }
    }
    return lit;
  }

  // Writes rows of characters from (x0, y0): '#' is colour 1, 'P' colour 2, '.' colour 0.
  void paint_rows(int x0, int y0, const std::vector<std::string_view>& rows) {
    for (std::size_t j = 0; j < rows.size(); ++j) {
      for (std::size_t i = 0; i < rows[j].size(); ++i) {
        const char c = rows[j][i];
        put(x0 + static_cast<int>(i), y0 + static_cast<int>(j), c == '#' ? 1 : c == 'P' ? 2 : 0);
      }
    }
  }

  // The inverse of paint_rows over a width × height window ('?' for any other colour).
  std::vector<std::string> read_rows(int x0, int y0, int width, int height) const {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + height; ++y) {
      std::string row;
      for (int x = x0; x < x0 + width; ++x) {
        const std::uint8_t c = at(x, y);
        row += c == 0 ? '.' : c == 1 ? '#' : c == 2 ? 'P' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
};

// Runs the call and returns the run-time error number it raised, or 0.
inline int error_number_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace vortex::gfx::testing
