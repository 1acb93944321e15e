// The "sharp bilinear" enlargement done on the CPU, for renderers without a graphics card:
// each screen pixel repeated a whole number of times on each axis (the prescale), then the
// result resampled linearly to the picture's size, as a graphics card samples a texture.
// Pure arithmetic over 0xAARRGGBB pixels, no display: the window on the CPU and the video
// export at sizes that are not whole multiples use it alike.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/screen.h"
#include "gfx/screen_changes.h"

namespace vortex::gfx {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The whole-multiple enlargement of the sharp rule for `source` pixels shown on `target`:
// the largest that fits, at least 1.
constexpr int sharp_prescale(int source, int target) {
  return target / source > 1 ? target / source : 1;
}

// What one output column (or row) is made of: source pixels first and second, with second
// weighing weight / 256 and first the rest. first == second wherever the output pixel lies
// inside one prescaled pixel, and then weight is 0.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;
  bool operator==(const Tap&) const = default;
};

// The taps of `target` output pixels over `source` pixels each repeated `prescale` times:
// output pixel i samples the prescaled line at (i + 1/2) * source * prescale / target - 1/2,
// clamped to its ends, between the two nearest prescaled pixels.
std::vector<Tap> scaling_taps(int source, int prescale, int target);

// a * (256 - weight) / 256 + b * weight / 256 per colour component, rounded down; opaque.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight);

// The pixel a tap makes of a line of pixels.
inline std::uint32_t sample(const std::uint32_t* line, const Tap& tap) {
  return tap.weight == 0 ? line[tap.first] : blend(line[tap.first], line[tap.second], tap.weight);
}

// The `count` pixels from in (the 320 of a screen row unless told), each written `copies`
// times into out.
void repeat_screen_columns(const std::uint32_t* in, std::uint32_t* out, int copies,
                           int count = kScreenWidth);

class PictureScaler {
 public:
  // Makes the taps for a picture of `picture` size from the screen with these prescales.
  void resize(Size picture, int prescale_x, int prescale_y);
  Size size() const { return size_; }

  // Writes the enlargement of the 320x200 pixels `screen` into out, whose rows lie
  // `pitch` pixels apart.
  void scale(const std::uint32_t* screen, std::uint32_t* out, int pitch);
  // The same for the output pixels of `area` only (out still the picture's first pixel),
  // each written as scale writes it: its columns all of the picture's, or as output_columns
  // gives them.
  void scale_area(const std::uint32_t* screen, std::uint32_t* out, int pitch, Area area);
  // The output rows that show any of the screen's `rows` (a row between two screen rows
  // shows both): the rows to make again when those of the screen change.
  RowSpan output_rows(RowSpan rows) const;
  // The same for the screen's columns, widened to the columns scale_area makes together.
  RowSpan output_columns(RowSpan columns) const;

  // What each output column and row is made of.
  const std::vector<Tap>& column_taps() const { return columns_; }
  const std::vector<Tap>& row_taps() const { return rows_; }
  // The output row of tap `row` at the screen's width, before it is widened: the screen's row
  // itself, or two of its rows mixed into `mixed` (kScreenWidth pixels).
  static const std::uint32_t* screen_row(const std::uint32_t* screen, const Tap& row,
                                         std::uint32_t* mixed);
  // One row at the screen's width at the picture's width.
  void widen(const std::uint32_t* in, std::uint32_t* out) const;

 private:
  // The output columns `columns` (as output_columns gives them) of widen's row, in out.
  void widen_columns(const std::uint32_t* in, std::uint32_t* out, RowSpan columns) const;
  // The screen's columns that the output columns take pixels from.
  RowSpan screen_columns(RowSpan columns) const;

  Size size_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  bool repeats_columns_ = false;  // the width is the prescaled width: columns only repeat
  int prescale_x_ = 1;
  std::vector<std::uint32_t> mixed_;  // two screen rows mixed, at the screen's width
};

}  // namespace vortex::gfx
