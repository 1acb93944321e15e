#include "export/gif_exporter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "export/frame_times.h"
#include "export/output_file.h"

namespace vortex::exporting {
namespace {

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kApplication = 0xFF;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kDoNotDispose = 1 << 2;
constexpr std::uint8_t kTransparentFlag = 1;

void append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) out.push_back(byte);
}

void put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

std::uint32_t shown_colour(const GifColourTable& table, std::uint8_t index) {
  const std::size_t at = static_cast<std::size_t>(table.entry[index]) * 3;
  return static_cast<std::uint32_t>(table.bytes[at]) << 16 |
         static_cast<std::uint32_t>(table.bytes[at + 1]) << 8 | table.bytes[at + 2];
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

GifExporter::GifExporter(std::string path, int width, int height)
    : width_(width), height_(height), path_(std::move(path)) {
  for (int x = 0; x < width_; ++x) columns_.push_back(nearest_source(x, gfx::kScreenWidth, width_));
  for (int y = 0; y < height_; ++y) rows_.push_back(nearest_source(y, gfx::kScreenHeight, height_));
  canvas_.assign(gfx::kPixelCount, 0);
  shown_.assign(gfx::kPixelCount, 0);
}

GifExporter::~GifExporter() {
  discard();
}

void GifExporter::open() {
  if (opened_) fail(path_, "the export is already in use");
  check();
  opened_ = true;
  const std::string& path = path_;
  // The frames go into a scratch file without a name until the end; the file itself is
  // written only then.
  OutputTarget target;
  std::string reason;
  if (find_output_target(path, &target, &reason)) scratch_ = open_scratch(target, &reason);
  if (scratch_ == nullptr) {
    fail(path, reason);
    discard();
    return check();
  }
  // The header, with a stand-in global table that the final copy replaces, and the loop.
  block_.clear();
  append(block_, {'G', 'I', 'F', '8', '9', 'a'});
  put16(block_, width_);
  put16(block_, height_);
  append(block_, {0xF0, 0, 0, 0, 0, 0, 0, 0, 0});  // two black entries
  append(block_, {kExtension, kApplication, 11});
  append(block_, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
  append(block_, {3, 1, 0, 0, 0});  // loop forever
  write_bytes(block_);
  if (!ok()) discard();
  check();
}

void GifExporter::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  check();
  if (scratch_ == nullptr) return;
  if (!recorder_.observe(t, screen)) return;
  if (const std::optional<ShownFrame> closed = recorder_.closed()) write_frame(*closed);
  if (!ok()) {
    discard();  // the first failure stops the export
    return check();
  }
}

void GifExporter::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (scratch_ == nullptr && ok()) fail("cannot write the GIF: the export is not open");
  if (ok()) {
    write_frame(recorder_.finish(end_tick, screen));
    write_bytes({kTrailer});
  }
  if (ok()) write_final_file();
  if (!ok()) {
    discard();
    return check();
  }
  std::fclose(scratch_);
  scratch_ = nullptr;
}

void GifExporter::write_frame(const ShownFrame& shown) {
  std::uint64_t delay = frame_delay_centiseconds(shown.start, shown.end);
  put_frame_image(*shown.frame, std::min(delay, kMaxGifDelay));
  delay -= std::min(delay, kMaxGifDelay);
  for (; delay > 0 && ok(); delay -= std::min(delay, kMaxGifDelay)) {
    put_still_image(std::min(delay, kMaxGifDelay));
  }
}

const GifColourTable& GifExporter::table_for(const PaletteEntries& palette) {
  if (!have_table_ || palette != table_palette_) {
    table_ = gif_colour_table(palette);
    table_palette_ = palette;
    have_table_ = true;
  }
  return table_;
}

void GifExporter::put_frame_image(const Frame& frame, std::uint64_t delay) {
  if (!ok()) return;
  const GifColourTable& table = table_for(frame.palette);
  for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i] = shown_colour(table, frame.pixels[i]);
  // The changed screen pixels' rectangle, then the output pixels showing them.
  int left = gfx::kScreenWidth, right = -1, top = gfx::kScreenHeight, bottom = -1;
  if (images_ == 0) {
    left = top = 0;
    right = gfx::kScreenWidth - 1;
    bottom = gfx::kScreenHeight - 1;
  } else {
    for (int y = 0; y < gfx::kScreenHeight; ++y) {
      const std::uint32_t* now = shown_.data() + static_cast<std::size_t>(y) * gfx::kScreenWidth;
      const std::uint32_t* was = canvas_.data() + static_cast<std::size_t>(y) * gfx::kScreenWidth;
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
  if (bottom < 0) {
    canvas_.swap(shown_);
    palettes_.count(frame.palette);
    return put_still_image(delay);
  }
  const auto first_at_or_after = [](const std::vector<int>& map, int source) {
    return static_cast<int>(std::lower_bound(map.begin(), map.end(), source) - map.begin());
  };
  const auto last_at_or_before = [](const std::vector<int>& map, int source) {
    return static_cast<int>(std::upper_bound(map.begin(), map.end(), source) - map.begin()) - 1;
  };
  Rect rect;
  rect.x = first_at_or_after(columns_, left);
  rect.y = first_at_or_after(rows_, top);
  rect.width = last_at_or_before(columns_, right) - rect.x + 1;
  rect.height = last_at_or_before(rows_, bottom) - rect.y + 1;
  if (rect.width <= 0 || rect.height <= 0) {  // a change no output pixel shows
    canvas_.swap(shown_);
    palettes_.count(frame.palette);
    return put_still_image(delay);
  }
  const std::size_t count = static_cast<std::size_t>(rect.width) * rect.height;
  entries_.resize(count);
  free_.resize(count);
  std::size_t k = 0;
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::size_t row =
        static_cast<std::size_t>(rows_[static_cast<std::size_t>(y)]) * gfx::kScreenWidth;
    for (int x = rect.x; x < rect.x + rect.width; ++x, ++k) {
      const std::size_t at = row + static_cast<std::size_t>(columns_[static_cast<std::size_t>(x)]);
      entries_[k] = table.entry[frame.pixels[at]];
      free_[k] = images_ != 0 && shown_[at] == canvas_[at];
    }
  }
  // Coded with every pixel's colour, and, when some entry is free to be the transparent one,
  // in three ways with transparency; the smallest is written.
  int used_max = 0;
  for (const std::uint8_t e : entries_) used_max = std::max<int>(used_max, e);
  coded_.clear();
  lzw_.encode({entries_.data(), nullptr, count, -1}, code_size_for(used_max), coded_);
  int transparent = -1;
  const int candidate = images_ != 0 ? transparent_entry(table, entries_, free_) : -1;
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
    const auto try_coding = [&](const LzwPixels& pixels) {
      trial_.clear();
      lzw_.encode(pixels, code_size, trial_);
      if (trial_.size() < coded_.size()) {
        coded_.swap(trial_);
        transparent = candidate;
      }
    };
    // Each free pixel transparent or its colour, as the string table matches further.
    try_coding({entries_.data(), free_.data(), count, candidate});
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
    try_coding({fixed_.data(), nullptr, count, candidate});
    // Every free pixel transparent.
    for (std::size_t p = 0; p < count; ++p) {
      if (free_[p] != 0) fixed_[p] = t;
    }
    try_coding({fixed_.data(), nullptr, count, candidate});
  }
  put_image(rect, table, transparent, delay, coded_);
  canvas_.swap(shown_);
  palettes_.count(frame.palette);
}

void GifExporter::put_still_image(std::uint64_t delay) {
  // One transparent pixel: any entry can be the transparent one.
  const GifColourTable& table = table_;
  const int transparent = std::max(table.spare, 0);
  const auto pixel = static_cast<std::uint8_t>(transparent);
  const std::uint8_t is_free = 1;
  coded_.clear();
  lzw_.encode({&pixel, &is_free, 1, transparent}, std::max(2, table.bits), coded_);
  put_image({0, 0, 1, 1}, table, transparent, delay, coded_);
  palettes_.count(table_palette_);
}

void GifExporter::put_image(const Rect& rect, const GifColourTable& table, int transparent,
                            std::uint64_t delay, const std::vector<std::uint8_t>& data) {
  if (!ok()) return;
  block_.clear();
  append(block_, {kExtension, kGraphicControl, 4});
  block_.push_back(
      static_cast<std::uint8_t>(kDoNotDispose | (transparent >= 0 ? kTransparentFlag : 0)));
  put16(block_, static_cast<int>(delay));
  block_.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
  block_.push_back(0);
  block_.push_back(kImageSeparator);
  put16(block_, rect.x);
  put16(block_, rect.y);
  put16(block_, rect.width);
  put16(block_, rect.height);
  block_.push_back(static_cast<std::uint8_t>(0x80 | (table.bits - 1)));  // a local table
  block_.insert(block_.end(), table.bytes.begin(), table.bytes.end());
  block_.insert(block_.end(), data.begin(), data.end());
  write_bytes(block_);
  ++images_;
}

void GifExporter::write_bytes(const std::vector<std::uint8_t>& bytes) {
  if (!ok()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), scratch_) != bytes.size()) {
    fail(path_, std::strerror(errno != 0 ? errno : EIO));
  }
}

void GifExporter::write_final_file() {
  if (std::fflush(scratch_) != 0 || std::ferror(scratch_) != 0 ||
      std::fseek(scratch_, 0, SEEK_SET) != 0) {
    return fail(path_, std::strerror(errno));
  }
  std::string error;
  if (!out_.open(path_, &error)) return fail(error);
  std::string reason;
  if (!copy_with_global_table(scratch_, out_.stream(),
                              gif_colour_table(palettes_.most_used()).bytes, &reason) &&
      std::ferror(out_.stream()) == 0) {
    return fail(path_, reason);
  }
  if (!out_.complete(&error)) fail(error);
}

void GifExporter::commit() {
  check();
  std::string error;
  if (!out_.commit(&error)) fail(error);
  check();
}

void GifExporter::discard() {
  out_.discard();
  if (scratch_ != nullptr) std::fclose(scratch_);
  scratch_ = nullptr;
}

}  // namespace vortex::exporting
