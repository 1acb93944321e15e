// The colour tables of an animated GIF of the run.
//
// giflib writes every frame with a colour table of its own into a scratch file; the final file
// is a copy with one global table, the palette shown by the most frames, in which a frame keeps
// its own table only where its palette differs from that one. The demo loads its palette once,
// at the end of the opening, so only the frames before carry a table of their own.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/frame_recorder.h"

namespace vortex::exporting {

using ColourTable = std::array<std::uint8_t, 256 * 3>;  // red, green, blue of each entry

// The 8-bit colours a palette shows (gfx::display_colours), as a GIF colour table.
ColourTable colour_table(const PaletteEntries& palette);

// The colour table a GIF image shown through a palette carries: each colour the palette
// shows once, in the order of the first index showing it, then a spare entry that the image
// can make transparent (none when the palette shows 256 colours), padded with black to a
// power of two. Palette indices that show the same colour share one entry.
struct GifColourTable {
  std::vector<std::uint8_t> bytes;        // red, green, blue of each of the 1 << bits entries
  std::array<std::uint8_t, 256> entry{};  // the entry that shows palette index i
  int colours = 0;                        // distinct colours, entries 0 to colours - 1
  int bits = 1;                           // 1 to 8
  int spare = -1;                         // an entry showing no colour, or -1

  bool operator==(const GifColourTable& other) const { return bytes == other.bytes; }
};

GifColourTable gif_colour_table(const PaletteEntries& palette);

// Counts the frames shown through each palette.
class PaletteTally {
 public:
  void count(const PaletteEntries& palette);
  // The palette of the most frames, the earliest among equals; all black before any frame.
  const PaletteEntries& most_used() const;

 private:
  struct Use {
    PaletteEntries palette;
    std::uint64_t frames = 0;
  };
  std::vector<Use> uses_;  // grows only when the palette changes
  std::size_t last_ = 0;
};

// The byte a GIF logical screen gives its pixel shape: (38 + 15) / 64 = 0.83 wide for 1 tall,
// the 5:6 pixel of the 4:3 picture. Most viewers ignore it.
inline constexpr std::uint8_t kPixelAspectByte = 38;

// The place of each entry of a colour table when those used by the most images come first
// (the earlier of equals first), so that images using few colours take short codes.
std::array<std::uint8_t, 256> entry_order(const std::array<std::uint64_t, 256>& images_using);

// Copies the GIF read from body (seekable; read twice) to out with global (3 << n bytes, n
// from 1 to 8) as its global colour table and the pixel aspect byte set, leaving out every
// local colour table equal to global. The global table's entries are put in entry_order of
// the images drawn through it, and those images coded again with the new entries and the
// smallest code size that holds them. False, with the reason, when body is not a
// well-formed GIF or reading or writing fails.
bool copy_with_global_table(std::FILE* body, std::FILE* out,
                            const std::vector<std::uint8_t>& global, std::string* reason);

}  // namespace vortex::exporting
