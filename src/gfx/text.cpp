#include "gfx/text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "gfx/font8x8.h"
#include "gfx/runtime_error.h"

namespace vortex::gfx {
namespace {

constexpr int kCellSize = 8;
constexpr int kTextRows = 25;
constexpr int kTextColumns = 40;
constexpr int kLastScrolledRow = 24;
constexpr int kRowBytes = kCellSize * kScreenWidth;  // one text row of pixels

// For each byte of glyph bits, eight bytes that are 0xFF where the bit is set, leftmost bit
// first: one row of a cell is then chosen between two colours eight pixels at a time.
constexpr std::array<std::array<std::uint8_t, kCellSize>, 256> kBitMasks = [] {
  std::array<std::array<std::uint8_t, kCellSize>, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < kCellSize; ++x) {
      masks[bits][x] = (bits & (0x80 >> x)) ? 0xFF : 0x00;
    }
  }
  return masks;
}();

// The colour in each of the eight bytes of a word.
std::uint64_t repeated(std::uint8_t colour) {
  return colour * 0x0101010101010101ull;
}

// Pixel rule: all 64 pixels of the cell take text_colour where the glyph bit is set and
// background_colour elsewhere.
void draw_cell(Screen& screen, int row, int column, unsigned char code) {
  const auto& glyph = kFont8x8[code];
  std::uint8_t* origin = &screen.pixels[(row - 1) * kRowBytes + (column - 1) * kCellSize];
  const std::uint64_t ink = repeated(screen.text_colour);
  const std::uint64_t paper = repeated(screen.background_colour);
  for (int y = 0; y < kCellSize; ++y) {
    std::uint64_t mask;  // byte for byte, so the same in either byte order
    std::memcpy(&mask, kBitMasks[glyph[y]].data(), sizeof mask);
    const std::uint64_t line = (ink & mask) | (paper & ~mask);
    std::memcpy(origin + y * kScreenWidth, &line, sizeof line);
  }
}

// Pixel rule: pixel rows 8 to 191 move up by 8 over the whole width and rows 184 to 191 take
// colour 0; row 25 of the text stays.
void scroll_text_rows(Screen& screen) {
  std::uint8_t* pixels = screen.pixels.data();
  std::memmove(pixels, pixels + kRowBytes, (kLastScrolledRow - 1) * kRowBytes);
  std::memset(pixels + (kLastScrolledRow - 1) * kRowBytes, 0, kRowBytes);
}

void next_line(Screen& screen) {
  screen.cursor_column = 1;
  if (screen.cursor_row < kLastScrolledRow) {
    ++screen.cursor_row;
    return;
  }
  screen.cursor_row = kLastScrolledRow;
  scroll_text_rows(screen);
}

}  // namespace

void set_text_colour(Screen& screen, int colour) {
  if (colour < 0 || colour > 255) throw RuntimeError(kIllegalFunctionCall);
  screen.text_colour = static_cast<std::uint8_t>(colour);
}

void locate(Screen& screen, int row, int column) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) {
    throw RuntimeError(kIllegalFunctionCall);
  }
  screen.cursor_row = row;
  screen.cursor_column = column;
}

void print_text(Screen& screen, std::string_view text, bool line_end) {
  for (const char character : text) {
    if (screen.cursor_column > kTextColumns) next_line(screen);
    draw_cell(screen, screen.cursor_row, screen.cursor_column,
              static_cast<unsigned char>(character));
    ++screen.cursor_column;
  }
  if (line_end) next_line(screen);
}

}  // namespace vortex::gfx
