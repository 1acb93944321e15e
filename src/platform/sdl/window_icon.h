// The window's icon: the demo's own face, the PNG the desktop installs at 64x64, built into the
// program so that the window has it wherever the program runs from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace vortex::platform {

extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

// Pixels as bytes R, G, B, A, rows top first; 0 x 0 when nothing could be read.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

IconImage decode_png(const unsigned char* png, std::size_t size);

// Gives the window the built-in icon (nothing when it cannot be read).
void set_window_icon(SDL_Window* window);

}  // namespace vortex::platform
