// Pixel access shared by the line, ellipse and fill operations (internal to gfx).
#pragma once

#include <cstdint>

#include "gfx/runtime_error.h"
#include "gfx/screen.h"

namespace vortex::gfx {

inline bool on_screen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

inline std::uint8_t& pixel_at(Screen& screen, int x, int y) {
  return screen.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

// Writes the pixel only when (x, y) lies inside columns 0..319 and rows 0..199.
inline void plot_if_on_screen(Screen& screen, int x, int y, std::uint8_t colour) {
  if (on_screen(x, y)) pixel_at(screen, x, y) = colour;
}

// Drawing before enter_graphics_mode is an illegal function call.
inline void require_graphics_mode(const Screen& screen) {
  if (!screen.graphics_mode) throw RuntimeError(kIllegalFunctionCall);
}

}  // namespace vortex::gfx
