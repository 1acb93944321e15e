// The look of the period monitor: the screen as a 31 kHz colour monitor showed mode 13h. Each
// of the 200 rows is scanned twice, 400 lines over the picture's height; each line is the
// beam's spot, a bell across the line whose width grows with the gun's brightness, so bright
// rows bloom into the dark gaps between lines and dark rows stay thin; a fine aperture pattern
// of red, green and blue stripes at the tube's 0.28 mm pitch lies over it where the output
// can show it. Light adds in linear light and is encoded for the display after. Each line
// carries the light its pixels carry in the sharp picture, and the pattern averages to one, so
// the picture is not dimmed and a flat area keeps its palette colour. No curvature, no noise.
// Pure arithmetic, no display: the window, the page and the video export use it alike.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gfx/picture_scaler.h"
#include "gfx/screen.h"

namespace vortex::gfx {

// Which look the player shows: the monitor's where its lines get at least three device
// pixels each, the sharp picture otherwise (auto); always the monitor's (crt); never (sharp).
enum class Look { automatic, crt, sharp };

// The scan lines of mode 13h: every row twice.
inline constexpr int kScanLines = 2 * kScreenHeight;
// The smallest picture height auto shows the monitor's look at: three device pixels a line.
// Below it the lines would beat against the pixels.
inline constexpr int kCrtLookMinimumHeight = 3 * kScanLines;

// Whether a picture of this height shows the monitor's look.
constexpr bool shows_crt(Look look, int picture_height) {
  return look == Look::crt || (look == Look::automatic && picture_height >= kCrtLookMinimumHeight);
}

// "auto", "crt", "sharp": the names of the command line, the page and the display.
std::string_view look_name(Look look);
std::optional<Look> parse_look(std::string_view name);
// The look after the one given, as the look key cycles them: auto, crt, sharp, auto.
Look next_look(Look look);

class CrtLook {
 public:
  // Prepares the line profile and the aperture pattern of a picture of this size (each side
  // at least 1).
  void resize(Size picture);
  Size size() const { return size_; }

  // Writes the look of the screen's 64,000 pixels through the palette at the prepared size
  // into out, as 0xFFRRGGBB, rows `pitch` pixels apart.
  void render(const std::uint8_t* pixels, const PaletteEntries& palette, std::uint32_t* out,
              int pitch);
  void render(const Screen& screen, std::uint32_t* out, int pitch) {
    render(screen.pixels.data(), screen.palette.entries, out, pitch);
  }

 private:
  // What one output row is made of: the light of at most two screen rows, each through the
  // table of what one of its pixels of each 6-bit component level adds to this output row,
  // in steps of the encoding table. Where the second row adds nothing, the row is its first
  // row's light encoded at once.
  struct RowTaps {
    int first = 0;
    int second = 0;
    bool mixes = false;
    std::array<std::uint16_t, 64> first_light{};
    std::array<std::uint16_t, 64> second_light{};
    std::array<std::uint8_t, 64> first_encoded{};
  };
  // One output row from the encoded screen columns of `line`.
  void widen(const std::uint32_t* line, std::uint32_t* out);

  Size size_;
  std::vector<RowTaps> rows_;
  int repeat_ = 0;  // output columns per screen column where the width is a whole multiple
  std::vector<Tap> columns_;  // otherwise the sharp picture's columns
  // The aperture pattern over the encoded picture: each output column's factors in 128ths, red
  // and blue (alpha and green) in the high and low halves; empty where the output is too
  // coarse to show it.
  std::vector<std::uint32_t> mask_red_blue_;
  std::vector<std::uint32_t> mask_alpha_green_;
  std::vector<std::array<std::uint8_t, 3>> levels_;  // the screen's pixels as 6-bit levels
  std::vector<std::uint32_t> line_;                  // one output row's colour per screen column
  std::vector<std::uint32_t> wide_;                  // and at the output's width, before the mask
};

// The display's encoding of linear light 0 to 1 (values outside it clamp), and its inverse
// for the display intensities 0 to 255: the sRGB transfer curve.
std::uint8_t encode_light(float linear);
float decode_light(std::uint8_t encoded);

}  // namespace vortex::gfx
