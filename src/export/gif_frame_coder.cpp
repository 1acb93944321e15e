#include "export/gif_frame_coder.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vortex::exporting {
namespace {

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kDoNotDispose = 1 << 2;
constexpr std::uint8_t kTransparentFlag = 1;

void append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) out.push_back(byte);
}

void put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// The colour, 0xRRGGBB, each palette index shows through table.
std::array<std::uint32_t, 256> shown_colours(const GifColourTable& table) {
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(table.entry[i]) * 3;
    colours[i] = static_cast<std::uint32_t>(table.bytes[at]) << 16 |
                 static_cast<std::uint32_t>(table.bytes[at + 1]) << 8 | table.bytes[at + 2];
  }
  return colours;
}

void fill_shown(const Frame& frame, const GifColourTable& table, std::vector<std::uint32_t>& out) {
  const std::array<std::uint32_t, 256> colours = shown_colours(table);
  out.resize(frame.pixels.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = colours[frame.pixels[i]];
}

// The entry to make transparent: the first one that no pixel which must show its colour
// uses (a free pixel of that colour shows it anyway), so that the codes stay as short as the
// entries the image uses allow; -1 when the image uses all of them.
int transparent_entry(const GifColourTable& table, const std::vector<std::uint8_t>& entries,
                      const std::vector<std::uint8_t>& free) {
  std::array<bool, 256> used{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (free[i] == 0) used[entries[i]] = true;
  }
  for (int e = 0; e < (1 << table.bits); ++e) {
    if (!used[static_cast<std::size_t>(e)]) return e;
  }
  return -1;
}

// The LZW code size for entries up to max_entry: 2 to 8 bits.
int code_size_for(int max_entry) {
  int bits = 2;
  while ((1 << bits) <= max_entry) ++bits;
  return bits;
}

}  // namespace

GifGeometry::GifGeometry(int width_, int height_) : width(width_), height(height_) {
  for (int x = 0; x < width; ++x) columns.push_back(nearest_source(x, gfx::kScreenWidth, width));
  for (int y = 0; y < height; ++y) rows.push_back(nearest_source(y, gfx::kScreenHeight, height));
}

void GifFrameCoder::code(const Frame* before, const Frame& frame, std::uint64_t delay,
                         CodedFrame& out) {
  out.bytes.clear();
  out.images = 0;
  const GifColourTable table = gif_colour_table(frame.palette);
  fill_shown(frame, table, now_);
  if (before != nullptr) fill_shown(*before, gif_colour_table(before->palette), was_);
  put_frame_image(before, frame, table, std::min(delay, kMaxGifDelay), out);
  delay -= std::min(delay, kMaxGifDelay);
  for (; delay > 0; delay -= std::min(delay, kMaxGifDelay)) {
    put_still_image(table, std::min(delay, kMaxGifDelay), out);
  }
}

void GifFrameCoder::put_frame_image(const Frame* before, const Frame& frame,
                                    const GifColourTable& table, std::uint64_t delay,
                                    CodedFrame& out) {
  // The changed screen pixels' rectangle, then the output pixels showing them.
  int left = gfx::kScreenWidth, right = -1, top = gfx::kScreenHeight, bottom = -1;
  if (before == nullptr) {
    left = top = 0;
    right = gfx::kScreenWidth - 1;
    bottom = gfx::kScreenHeight - 1;
  } else {
    for (int y = 0; y < gfx::kScreenHeight; ++y) {
      const std::uint32_t* now = now_.data() + static_cast<std::size_t>(y) * gfx::kScreenWidth;
      const std::uint32_t* was = was_.data() + static_cast<std::size_t>(y) * gfx::kScreenWidth;
      if (std::equal(now, now + gfx::kScreenWidth, was)) continue;
      top = std::min(top, y);
      bottom = y;
      int x = 0;
      while (now[x] == was[x]) ++x;
      left = std::min(left, x);
      x = gfx::kScreenWidth - 1;
      while (now[x] == was[x]) --x;
      right = std::max(right, x);
    }
  }
  if (bottom < 0) return put_still_image(table, delay, out);
  const GifGeometry& g = *geometry_;
  const auto first_at_or_after = [](const std::vector<int>& map, int source) {
    return static_cast<int>(std::lower_bound(map.begin(), map.end(), source) - map.begin());
  };
  const auto last_at_or_before = [](const std::vector<int>& map, int source) {
    return static_cast<int>(std::upper_bound(map.begin(), map.end(), source) - map.begin()) - 1;
  };
  Rect rect;
  rect.x = first_at_or_after(g.columns, left);
  rect.y = first_at_or_after(g.rows, top);
  rect.width = last_at_or_before(g.columns, right) - rect.x + 1;
  rect.height = last_at_or_before(g.rows, bottom) - rect.y + 1;
  if (rect.width <= 0 || rect.height <= 0) {  // a change no output pixel shows
    return put_still_image(table, delay, out);
  }
  const std::size_t count = static_cast<std::size_t>(rect.width) * rect.height;
  entries_.resize(count);
  free_.resize(count);
  std::size_t k = 0;
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::size_t row =
        static_cast<std::size_t>(g.rows[static_cast<std::size_t>(y)]) * gfx::kScreenWidth;
    for (int x = rect.x; x < rect.x + rect.width; ++x, ++k) {
      const std::size_t at = row + static_cast<std::size_t>(g.columns[static_cast<std::size_t>(x)]);
      entries_[k] = table.entry[frame.pixels[at]];
      free_[k] = before != nullptr && now_[at] == was_[at];
    }
  }
  // Coded with every pixel's colour, and, when some entry is free to be the transparent one,
  // in two ways with transparency; the smallest is written.
  int used_max = 0;
  for (const std::uint8_t e : entries_) used_max = std::max<int>(used_max, e);
  coded_.clear();
  lzw_.encode(entries_.data(), count, code_size_for(used_max), coded_);
  int transparent = -1;
  const int candidate = before != nullptr ? transparent_entry(table, entries_, free_) : -1;
  if (candidate >= 0) {
    // Codes as wide as the transparent entry and the pixels that must show their colour
    // need; a free pixel whose entry is wider is coded transparent.
    int must_max = candidate;
    for (std::size_t p = 0; p < count; ++p) {
      if (free_[p] == 0) must_max = std::max<int>(must_max, entries_[p]);
    }
    const int code_size = code_size_for(must_max);
    const auto t = static_cast<std::uint8_t>(candidate);
    for (std::size_t p = 0; p < count; ++p) {
      if (free_[p] != 0 && entries_[p] >= (1 << code_size)) entries_[p] = t;
    }
    const auto try_coding = [&] {
      trial_.clear();
      lzw_.encode(fixed_.data(), count, code_size, trial_);
      if (trial_.size() < coded_.size()) {
        coded_.swap(trial_);
        transparent = candidate;
      }
    };
    // A run of free pixels keeps its colour where it is one colour continuing a pixel beside
    // it (a background around what moved), and is transparent otherwise.
    fixed_.assign(entries_.begin(), entries_.end());
    for (std::size_t p = 0; p < count;) {
      if (free_[p] == 0) {
        ++p;
        continue;
      }
      std::size_t q = p;
      bool one_colour = true;
      for (; q < count && free_[q] != 0; ++q) one_colour = one_colour && entries_[q] == entries_[p];
      const bool continues =
          (p > 0 && entries_[p - 1] == entries_[p]) || (q < count && entries_[q] == entries_[p]);
      if (!(one_colour && continues)) std::fill(fixed_.begin() + p, fixed_.begin() + q, t);
      p = q;
    }
    try_coding();
    // Every free pixel transparent.
    for (std::size_t p = 0; p < count; ++p) {
      if (free_[p] != 0) fixed_[p] = t;
    }
    try_coding();
  }
  put_image(rect, table, transparent, delay, out);
}

void GifFrameCoder::put_still_image(const GifColourTable& table, std::uint64_t delay,
                                    CodedFrame& out) {
  // One transparent pixel: any entry can be the transparent one.
  const int transparent = std::max(table.spare, 0);
  const auto pixel = static_cast<std::uint8_t>(transparent);
  coded_.clear();
  lzw_.encode(&pixel, 1, std::max(2, table.bits), coded_);
  put_image({0, 0, 1, 1}, table, transparent, delay, out);
}

void GifFrameCoder::put_image(const Rect& rect, const GifColourTable& table, int transparent,
                              std::uint64_t delay, CodedFrame& out) {
  std::vector<std::uint8_t>& bytes = out.bytes;
  append(bytes, {kExtension, kGraphicControl, 4});
  bytes.push_back(
      static_cast<std::uint8_t>(kDoNotDispose | (transparent >= 0 ? kTransparentFlag : 0)));
  put16(bytes, static_cast<int>(delay));
  bytes.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
  bytes.push_back(0);
  bytes.push_back(kImageSeparator);
  put16(bytes, rect.x);
  put16(bytes, rect.y);
  put16(bytes, rect.width);
  put16(bytes, rect.height);
  bytes.push_back(static_cast<std::uint8_t>(0x80 | (table.bits - 1)));  // a local table
  bytes.insert(bytes.end(), table.bytes.begin(), table.bytes.end());
  bytes.insert(bytes.end(), coded_.begin(), coded_.end());
  ++out.images;
}

}  // namespace vortex::exporting
