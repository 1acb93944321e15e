#include "gfx/screen.h"

#include <cstring>
#include <optional>

#include "gfx/clipping.h"
#include "gfx/coordinates.h"
#include "gfx/plot.h"
#include "gfx/runtime_error.h"

namespace vortex::gfx {
namespace {

std::uint8_t low_byte(int colour) {
  return static_cast<std::uint8_t>(colour);
}

struct Corners {
  int x1, y1, x2, y2;
};

// The four corners rounded, or empty when any of them has no 16-bit value: such a box lies
// wholly off the screen.

std::optional<Corners> round_corners(float x1, float y1, float x2, float y2) {
  const auto rx1 = round_coordinate(x1);
  const auto ry1 = round_coordinate(y1);
  const auto rx2 = round_coordinate(x2);
  const auto ry2 = round_coordinate(y2);
  if (!rx1 || !ry1 || !rx2 || !ry2) return std::nullopt;
  return Corners{*rx1, *ry1, *rx2, *ry2};
}

// Columns x1..x2 of row y, the part on the screen.
void draw_row_run(Screen& screen, int x1, int x2, int y, std::uint8_t colour) {
  if (y < 0 || y >= kScreenHeight) return;
  const std::optional<Span> columns = clip_span(x1, x2, kScreenWidth);
  if (!columns) return;
  std::memset(&screen.pixels[y * kScreenWidth + columns->first], colour,
              columns->last - columns->first + 1);
}

// Rows y1..y2 of column x, the part on the screen.
void draw_column_run(Screen& screen, int x, int y1, int y2, std::uint8_t colour) {
  if (x < 0 || x >= kScreenWidth) return;
  const std::optional<Span> rows = clip_span(y1, y2, kScreenHeight);
  if (!rows) return;
  for (int y = rows->first; y <= rows->last; ++y) screen.pixels[y * kScreenWidth + x] = colour;
}

}  // namespace

void enter_graphics_mode(Screen& screen) {
  screen.pixels.fill(0);
  screen.palette.entries = default_palette();
  screen.palette.write_index = 0;
  screen.palette.component_step = 0;
  screen.palette.held = {};
  screen.text_colour = 15;
  screen.background_colour = 0;
  screen.cursor_row = 1;
  screen.cursor_column = 1;
  screen.graphics_mode = true;
}

void palette_set_write_index(Screen& screen, int index) {
  screen.palette.write_index = low_byte(index);
  screen.palette.component_step = 0;
}

void palette_write_component(Screen& screen, int value) {
  Palette& palette = screen.palette;
  palette.held[palette.component_step] = static_cast<std::uint8_t>(value & 0x3F);
  if (palette.component_step < 2) {
    ++palette.component_step;
    return;
  }
  palette.entries[palette.write_index] = palette.held;
  ++palette.write_index;  // 255 wraps to 0
  palette.component_step = 0;
}

// Pixel rule: the rounded (x, y), when on the screen, takes the low 8 bits of colour.
void set_pixel(Screen& screen, float x, float y, int colour) {
  require_graphics_mode(screen);
  const std::uint8_t value = low_byte(colour);
  if (const std::optional<int> offset = pixel_offset(x, y)) screen.pixels[*offset] = value;
}

// Pixel rule: the rounded (x, y), when on the screen, takes background_colour.
void reset_pixel(Screen& screen, float x, float y) {
  set_pixel(screen, x, y, screen.background_colour);
}

int read_pixel(const Screen& screen, float x, float y) {
  require_graphics_mode(screen);
  const std::optional<int> offset = pixel_offset(x, y);
  return offset ? screen.pixels[*offset] : -1;
}

void clear_screen(Screen& screen) {
  screen.pixels.fill(screen.background_colour);
  screen.cursor_row = 1;
  screen.cursor_column = 1;
}

// Pixel rule: each of the four edges, end points included, is drawn over its part on the
// screen; an edge wholly off the screen draws nothing.
void draw_box(Screen& screen, float x1, float y1, float x2, float y2, int colour) {
  require_graphics_mode(screen);
  const std::uint8_t value = resolve_colour(colour, screen.text_colour);
  const std::optional<Corners> box = round_corners(x1, y1, x2, y2);
  if (!box) return;
  draw_row_run(screen, box->x1, box->x2, box->y2, value);
  draw_row_run(screen, box->x1, box->x2, box->y1, value);
  draw_column_run(screen, box->x2, box->y1, box->y2, value);
  draw_column_run(screen, box->x1, box->y1, box->y2, value);
}

// Pixel rule: every pixel between the corners, both corner rows and columns included, that
// lies on the screen.
void fill_box(Screen& screen, float x1, float y1, float x2, float y2, int colour) {
  require_graphics_mode(screen);
  const std::uint8_t value = resolve_colour(colour, screen.text_colour);
  const std::optional<Corners> box = round_corners(x1, y1, x2, y2);
  if (!box) return;
  const std::optional<Span> columns = clip_span(box->x1, box->x2, kScreenWidth);
  const std::optional<Span> rows = clip_span(box->y1, box->y2, kScreenHeight);
  if (!columns || !rows) return;
  const int width = columns->last - columns->first + 1;
  std::uint8_t* const top_left = &screen.pixels[rows->first * kScreenWidth + columns->first];
  const int row_count = rows->last - rows->first + 1;
  if (width == kScreenWidth) {  // the rows are one stretch of memory
    std::memset(top_left, value, static_cast<std::size_t>(row_count) * kScreenWidth);
    return;
  }
  for (int row = 0; row < row_count; ++row)
    std::memset(top_left + row * kScreenWidth, value, width);
}

}  // namespace vortex::gfx
