/*
 * Builds a PNG file in memory from a palette and rows that are already compressed. shot_rows lays
 * out the bytes to compress; the caller compresses them and passes the result to shot_png, which
 * appends each chunk through put_chunk.
 */
#include "platform/web/shot_png.h"

#include <algorithm>
#include <string_view>

#include "gfx/display_colour.h"
#include "services/crc32.h"

namespace vortex::platform::web {
namespace {

// Most significant byte first, as PNG stores its integers: 320 becomes 00 00 01 40.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // Kept as an index because the inserts below may move the buffer. The checksum runs from here,
  // over type and data but not the length before them.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const std::span<const std::uint8_t> covered(out.data() + type_at, out.size() - type_at);
  put_u32(out, services::crc32(covered));
}

}  // namespace

std::vector<std::uint8_t> shot_rows(const gfx::Screen& screen) {
  std::vector<std::uint8_t> rows;
  // One extra byte a row for the filter: 321 * 200 = 64200 bytes.
  rows.reserve(static_cast<std::size_t>((gfx::kScreenWidth + 1) * gfx::kScreenHeight));
  for (int y = 0; y < gfx::kScreenHeight; ++y) {
    rows.push_back(0);
    const auto* row = screen.pixels.data() + y * gfx::kScreenWidth;
    rows.insert(rows.end(), row, row + gfx::kScreenWidth);
  }
  return rows;
}

std::vector<std::uint8_t> shot_png(const gfx::PaletteEntries& palette,
                                   std::span<const std::uint8_t> compressed_rows) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, gfx::kScreenWidth);
  put_u32(header, gfx::kScreenHeight);
  // 8 bits per index, palette colour, deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  put_chunk(out, "IHDR", header);
  std::vector<std::uint8_t> colours;
  for (const gfx::Rgb& rgb : gfx::display_colours(palette)) {
    colours.insert(colours.end(), rgb.begin(), rgb.end());
  }
  put_chunk(out, "PLTE", colours);
  std::vector<std::uint8_t> shape;
  put_u32(shape, 6);
  put_u32(shape, 5);
  shape.push_back(0);  // unit unknown: only the shape
  put_chunk(out, "pHYs", shape);
  // The last chunk takes what is left: 20000 bytes split into 8192, 8192 and 3616. Empty input
  // writes no IDAT chunk at all.
  for (std::size_t at = 0; at < compressed_rows.size(); at += kShotIdatBytes) {
    put_chunk(out, "IDAT",
              compressed_rows.subspan(at, std::min(kShotIdatBytes, compressed_rows.size() - at)));
  }
  put_chunk(out, "IEND", {});
  return out;
}

}  // namespace vortex::platform::web
