// The player's on-screen display: a line of text drawn over the picture with the program's
// own 8x8 font, enlarged by a whole multiple so that it stays sharp, white with a black
// outline on a dark translucent box so that it reads on the demo's black and on its
// brightest frames, fading out after a moment. It is drawn into a layer of its own, which the
// host lays over the presented picture: never into the demo's screen, a screenshot or an
// export. Pure: no display, no clock of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vortex::platform {

// An image with straight (not premultiplied) alpha: 0xAARRGGBB, rows top first.
struct OsdLayer {
  int width = 0;
  int height = 0;
  int scale = 1;
  std::vector<std::uint32_t> argb;
  std::uint32_t at(int x, int y) const {
    return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
};

// One Unicode code point from the front of UTF-8 text, which it leaves after it; U+FFFD for a
// broken sequence.
char32_t next_code_point(std::string_view& text);

// The text in code page 437, the font's characters, from UTF-8: ASCII as it is, a line break
// as it is, "·", "‖" and a few letters to their glyphs, "×" to 'x', anything else (and broken
// UTF-8) to '?'.
std::string osd_characters(std::string_view utf8);

// The glyphs' enlargement for a picture of that size: one for every 300 rows of it (at least
// 1: 2 in a 960x720 window, 3 full screen at 1080 rows), less if the line of that many
// characters would not fit across it.
int osd_scale(int picture_width, int picture_height, std::size_t characters);
// The same for a text of lines (split at '\n'): by its longest line, and less if its lines
// would not fit down the picture.
int osd_scale(int picture_width, int picture_height, const std::string& characters);
// The characters of each line that fit across the picture at scale (osd_shorten).
std::string osd_fit(const std::string& characters, int picture_width, int scale);
// A line shortened to at most `fits` characters. A path in it keeps its file's name (and what
// follows) whole: the directories after the first '/' go first, from the front, whole, for
// "..." ("screenshot saved: /.../Pictures/vortex-tick-000112.png"). When even that is too
// long, "..." and the end of the line, which keeps the name whole while it can.
std::string osd_shorten(const std::string& line, std::size_t fits);

// The margin between the picture's top-left corner and the layer.
inline int osd_margin(int scale) {
  return 4 * scale;
}

// The layer of lines of cp437 characters (split at '\n') at scale: a box of black at 60 %
// opacity as wide as the longest line, with a padding of 3 font pixels around the text and 2
// between lines; each set pixel of a glyph is a scale x scale
// square of white, and each font pixel beside one (of the eight around it) that is not set
// itself a square of opaque black.
OsdLayer draw_osd(const std::string& characters, int scale);

// How much of the display shows, shown_ns after it was last changed: fully for hold_ns (1.5 s
// unless the message says otherwise), then fading evenly to nothing over 0.4 s.
inline constexpr std::uint64_t kOsdHoldNs = 1500000000;
inline constexpr std::uint64_t kOsdFadeNs = 400000000;
// The hold of a message that stays until another replaces it (the key help).
inline constexpr std::uint64_t kOsdStays = ~std::uint64_t{0} - kOsdFadeNs;
double osd_opacity(std::uint64_t shown_ns, std::uint64_t hold_ns = kOsdHoldNs);

// What the display says, and since when.
class OsdMessage {
 public:
  void show(std::string text, std::uint64_t now_ns, std::uint64_t hold_ns = kOsdHoldNs) {
    text_ = std::move(text);
    since_ns_ = now_ns;
    hold_ns_ = hold_ns;
    ++version_;
  }
  const std::string& text() const { return text_; }
  // 0 once faded, or before anything was shown.
  double opacity(std::uint64_t now_ns) const {
    return version_ == 0 ? 0.0 : osd_opacity(now_ns - since_ns_, hold_ns_);
  }
  // Whether it is fading, or will: not a message that stays.
  bool fades() const { return hold_ns_ != kOsdStays; }
  // Changes with each show, so a host redraws its layer only when the text changed.
  std::uint64_t version() const { return version_; }

 private:
  std::string text_;
  std::uint64_t since_ns_ = 0;
  std::uint64_t hold_ns_ = kOsdHoldNs;
  std::uint64_t version_ = 0;
};

}  // namespace vortex::platform
