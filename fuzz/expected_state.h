// The state besides the pixels that the calls of a fuzz input should leave: palette with its
// register protocol, text colour, cursor and mode, kept by the rules on their own; and the
// pixels a print should leave, drawn cell by cell from the font.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "gfx/font8x8.h"
#include "gfx/screen.h"

namespace vortex::fuzz {

struct ExpectedState {
  gfx::Palette palette;
  std::uint8_t text_colour = 15;
  int cursor_row = 1;
  int cursor_column = 1;
  bool graphics_mode = false;

  void enter_graphics_mode() {
    palette = gfx::Palette{};
    palette.entries = gfx::default_palette();
    text_colour = 15;
    cursor_row = 1;
    cursor_column = 1;
    graphics_mode = true;
  }

  void set_write_index(int index) {
    palette.write_index = static_cast<std::uint8_t>(index & 0xFF);
    palette.component_step = 0;
  }

  // Red, then green, then blue are held; the blue one sets the entry and moves to the next.
  void write_component(int value) {
    palette.held[static_cast<std::size_t>(palette.component_step)] =
        static_cast<std::uint8_t>(value & 0x3F);
    if (++palette.component_step < 3) return;
    palette.entries[palette.write_index] = palette.held;
    palette.write_index = static_cast<std::uint8_t>(palette.write_index + 1);
    palette.component_step = 0;
  }

  bool matches(const gfx::Screen& screen) const {
    return screen.palette.entries == palette.entries &&
           screen.palette.write_index == palette.write_index &&
           screen.palette.component_step == palette.component_step &&
           screen.palette.held == palette.held && screen.text_colour == text_colour &&
           screen.background_colour == 0 && screen.cursor_row == cursor_row &&
           screen.cursor_column == cursor_column && screen.graphics_mode == graphics_mode;
  }
};

using Pixels = std::array<std::uint8_t, gfx::kPixelCount>;

// Prints text onto pixels from the cursor in `state` and moves the cursor: a character in
// column 41 goes to the next line first; a line end on row 24 or 25 scrolls rows 1 to 24.
inline void print_expected(Pixels& pixels, ExpectedState& state, std::string_view text,
                           bool line_end) {
  constexpr int kRow = 8 * gfx::kScreenWidth;
  const auto next_line = [&] {
    state.cursor_column = 1;
    if (state.cursor_row <= 23) {
      ++state.cursor_row;
      return;
    }
    state.cursor_row = 24;
    std::memmove(pixels.data(), pixels.data() + kRow, 23 * kRow);
    std::fill_n(pixels.data() + 23 * kRow, kRow, 0);
  };
  for (const char c : text) {
    if (state.cursor_column == 41) next_line();
    const auto& glyph = gfx::kFont8x8[static_cast<unsigned char>(c)];
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int at = ((state.cursor_row - 1) * 8 + y) * gfx::kScreenWidth +
                       (state.cursor_column - 1) * 8 + x;
        pixels[static_cast<std::size_t>(at)] =
            (glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1 ? state.text_colour : 0;
      }
    }
    ++state.cursor_column;
  }
  if (line_end) next_line();
}

}  // namespace vortex::fuzz
