// The 320x200, 256-colour indexed screen of display mode 13h, its palette and the
// operations on pixels and rectangles.
#pragma once

#include <array>
#include <cstdint>

namespace vortex::gfx {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kPixelCount = kScreenWidth * kScreenHeight;

// Red, green and blue of each of the 256 entries, 6-bit components.
using PaletteEntries = std::array<std::array<std::uint8_t, 3>, 256>;

// 256 entries of three 6-bit components, written through the DAC register protocol.
struct Palette {
  PaletteEntries entries{};
  std::uint8_t write_index = 0;
  int component_step = 0;              // 0 red, 1 green, 2 blue: the next component written
  std::array<std::uint8_t, 3> held{};  // components written but not yet taken by the entry
};

static_assert(sizeof(Palette::entries) == 768, "palette entries are 768 contiguous bytes");

struct Screen {
  std::array<std::uint8_t, kPixelCount> pixels{};  // byte y * 320 + x
  Palette palette;
  std::uint8_t text_colour = 15;
  std::uint8_t background_colour = 0;
  int cursor_row = 1;          // 1 to 25
  int cursor_column = 1;       // 1 to 41
  bool graphics_mode = false;  // drawing before enter_graphics_mode is run-time error 5
};

// Clears every pixel to 0, loads the standard mode-13h default palette, text colour 15,
// cursor at row 1, column 1.
void enter_graphics_mode(Screen& screen);

// The standard default palette of mode 13h, all 256 entries.
const PaletteEntries& default_palette();

// Selects entry index mod 256 for writing; the next component written is red.
void palette_set_write_index(Screen& screen, int index);
// Holds value as the next of red, green, blue; the blue write sets the entry and advances.
void palette_write_component(Screen& screen, int value);

// Writes colour mod 256 at the rounded (x, y) if it lies on the screen.
void set_pixel(Screen& screen, float x, float y, int colour);
// Writes background_colour at the rounded (x, y) if it lies on the screen.
void reset_pixel(Screen& screen, float x, float y);
// The colour at the rounded (x, y), or -1 off the screen.
int read_pixel(const Screen& screen, float x, float y);
// Every pixel to background_colour, cursor home; palette and text colour unchanged.
void clear_screen(Screen& screen);
// The four edges of the rectangle with corners (x1, y1), (x2, y2), each clipped on its own.
void draw_box(Screen& screen, float x1, float y1, float x2, float y2, int colour);
// Every pixel of the rectangle, both corner rows and columns included, clamped to the screen.
void fill_box(Screen& screen, float x1, float y1, float x2, float y2, int colour);

}  // namespace vortex::gfx
