/*
 * Turns a UTF-8 message into an ARGB image of 8x8 glyphs and works out its scale and opacity.
 * osd_characters makes one byte of each code point, so from then on a line's size() is its number
 * of glyph cells. The scale is chosen from those bytes, osd_fit cuts the lines for it, and
 * draw_osd paints them, so both need the same scale. Measuring and drawing share the padding and
 * line gap, which keeps their sizes in agreement.
 */
#include "platform/osd.h"

#include <algorithm>

#include "gfx/font8x8.h"

namespace vortex::platform {

// The text must not be empty, as its first byte is read at once. Every path removes at least one
// byte, which is what ends the loop in osd_characters.
char32_t next_code_point(std::string_view& text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 0;
  // A stray continuation byte, or a sequence cut off by the end of the text, costs one byte: a
  // final E2 80 gives U+FFFD twice.
  if (length == 0 || length > text.size()) {
    text.remove_prefix(1);
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits. E2 80 94 starts as 2, becomes 0x80, then 0x2014.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      // The byte that broke the sequence stays and is read as a new lead: C3 41 gives U+FFFD, then
      // 'A'.
      text.remove_prefix(i);
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i) & 0x3F);
  }
  text.remove_prefix(length);
  return c;
}

namespace {

char cp437(char32_t c) {
  if ((c >= 0x20 && c < 0x7F) || c == '\n') return static_cast<char>(c);
  switch (c) {
    case U'\u2016':
      return static_cast<char>(0xBA);
    case U'\u00b7':
      return static_cast<char>(0xFA);
    case U'\u00d7':
      return 'x';
    case U'\u2014':
    case U'\u2013':
      return '-';
    case U'\u00e9':
      return static_cast<char>(0x82);
    case U'\u00e8':
      return static_cast<char>(0x8A);
    case U'\u00e0':
      return static_cast<char>(0x85);
    case U'\u00e7':
      return static_cast<char>(0x87);
    default:
      return '?';
  }
}

constexpr int kPadding = 3;                 // font pixels around the text
constexpr int kLineGap = 2;                 // font pixels between lines
constexpr std::uint32_t kBox = 0x99000000;  // black at 60 %
constexpr std::uint32_t kInk = 0xFFFFFFFF;
constexpr std::uint32_t kOutline = 0xFF000000;

// The font pixels a text of that many lines takes down the layer.
int text_height(std::size_t lines) {
  return static_cast<int>(lines) * (8 + kLineGap) - kLineGap;
}

// The lines of a text, split at '\n'.
std::vector<std::string> lines_of(const std::string& text) {
  // Starting with one empty line means the result is never empty, which text_height and osd_fit
  // rely on.
  std::vector<std::string> lines{""};
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

std::string osd_characters(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) out += cp437(next_code_point(utf8));
  return out;
}

int osd_scale(int picture_width, int picture_height, std::size_t characters) {
  int scale = std::max(1, picture_height / 300);
  const auto width_at = [&](int s) {
    // For a 960x720 picture and 60 characters, scale 2 needs (480 + 6) * 2 + 16 = 988 pixels, so
    // the scale drops to 1. There it stops, even if the line is still too wide.
    return static_cast<long long>(characters * 8 + 2 * kPadding) * s + 2 * osd_margin(s);
  };
  while (scale > 1 && width_at(scale) > picture_width) --scale;
  return scale;
}

// Width settles the scale first; height can only lower it, so a line that fitted across still
// does.
int osd_scale(int picture_width, int picture_height, const std::string& characters) {
  const std::vector<std::string> lines = lines_of(characters);
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  int scale = osd_scale(picture_width, picture_height, longest);
  const auto height_at = [&](int s) {
    return static_cast<long long>(text_height(lines.size()) + 2 * kPadding) * s + 2 * osd_margin(s);
  };
  while (scale > 1 && height_at(scale) > picture_height) --scale;
  return scale;
}

std::string osd_shorten(const std::string& line, std::size_t fits) {
  if (line.size() <= fits) return line;
  const std::size_t first = line.find('/');
  const std::size_t last = line.rfind('/');
  if (first != std::string::npos && last > first) {
    const std::string head = line.substr(0, first + 1);
    const std::string dirs = line.substr(first + 1, last - first);  // each ending in '/'
    const std::string name = line.substr(last + 1);
    // The most directories kept, from the end, whole.
    for (std::size_t from = 0; from <= dirs.size(); ++from) {
      // Cuts only just after a '/', so no directory name is split. With 22 to fit, "saved:
      // /home/me/pics/a.png" becomes "saved: /.../pics/a.png".
      if (from != 0 && dirs[from - 1] != '/') continue;
      const std::string shorter = head + ".../" + dirs.substr(from) + name;
      if (from != 0 && shorter.size() <= fits) return shorter;
    }
  }
  // Leaves no room for "..." and text after it, and keeps fits - 3 below from wrapping round.
  if (fits <= 3) return line.substr(0, fits);
  return "..." + line.substr(line.size() - (fits - 3));
}

std::string osd_fit(const std::string& characters, int picture_width, int scale) {
  // The scale must be at least 1. A width of 960 at scale 2 leaves 944 / 2 - 6 = 466 font pixels,
  // or 58 characters; a negative room counts as none.
  const long long room = (picture_width - 2 * osd_margin(scale)) / scale - 2 * kPadding;
  const auto fits = static_cast<std::size_t>(std::max(0LL, room / 8));
  std::string fitted;
  for (const std::string& line : lines_of(characters)) {
    fitted += osd_shorten(line, fits);
    fitted += '\n';
  }
  fitted.pop_back();
  return fitted;
}

OsdLayer draw_osd(const std::string& characters, int scale) {
  OsdLayer layer;
  scale = std::max(1, scale);
  const std::vector<std::string> lines = lines_of(characters);
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int cells_x = static_cast<int>(longest) * 8 + 2 * kPadding;
  const int cells_y = text_height(lines.size()) + 2 * kPadding;
  layer.scale = scale;
  layer.width = cells_x * scale;
  layer.height = cells_y * scale;
  // The text in font pixels first: 2 set, 1 beside a set pixel, 0 neither.
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(cells_x * cells_y), 0);
  const auto cell = [&](int x, int y) -> std::uint8_t& {
    return cells[static_cast<std::size_t>(y * cells_x + x)];
  };
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (std::size_t i = 0; i < lines[l].size(); ++i) {
      const auto& glyph = gfx::kFont8x8[static_cast<unsigned char>(lines[l][i])];
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          if ((glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) == 0) continue;
          const int x = kPadding + static_cast<int>(i) * 8 + column;
          const int y = kPadding + static_cast<int>(l) * (8 + kLineGap) + row;
          // Set unconditionally, so ink replaces an outline left by a neighbouring pixel.
          cell(x, y) = 2;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              // Needs no bounds check: the padding of 3 keeps every neighbour inside the grid.
              if (cell(x + dx, y + dy) == 0) cell(x + dx, y + dy) = 1;
            }
          }
        }
      }
    }
  }
  layer.argb.assign(static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height),
                    kBox);
  for (int y = 0; y < layer.height; ++y) {
    for (int x = 0; x < layer.width; ++x) {
      // Integer division repeats each font pixel as a square: at scale 2, columns 6 and 7 both
      // read cell 3.
      const std::uint8_t c = cell(x / scale, y / scale);
      if (c != 0) {
        layer.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.width) +
                   static_cast<std::size_t>(x)] = c == 2 ? kInk : kOutline;
      }
    }
  }
  return layer;
}

double osd_opacity(std::uint64_t shown_ns, std::uint64_t hold_ns) {
  // Returning here also keeps the unsigned subtraction below from wrapping. Held 1.5 s and shown
  // 1.7 s, the result is 1 - 0.2 / 0.4 = 0.5.
  if (shown_ns <= hold_ns) return 1.0;
  if (shown_ns - hold_ns >= kOsdFadeNs) return 0.0;
  return 1.0 - static_cast<double>(shown_ns - hold_ns) / static_cast<double>(kOsdFadeNs);
}

}  // namespace vortex::platform
