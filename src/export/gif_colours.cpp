#include "export/gif_colours.h"

#include <cerrno>
#include <cstring>

#include "export/display_colour.h"

namespace vortex::exporting {
namespace {

constexpr int kExtensionIntroducer = 0x21;
constexpr int kImageSeparator = 0x2C;
constexpr int kTrailer = 0x3B;
constexpr std::uint8_t kTablePresent = 0x80;
constexpr std::uint8_t kTableSizeBits = 0x07;

std::size_t table_bytes(std::uint8_t packed) {
  return 3u << ((packed & kTableSizeBits) + 1);
}

// Byte-wise reading and writing of the two files; the first failure sticks.
class BlockCopy {
 public:
  BlockCopy(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  bool read(std::uint8_t* data, std::size_t n) {
    if (ok_ && std::fread(data, 1, n, in_) != n) fail_reading();
    return ok_;
  }
  int read_byte() {
    std::uint8_t byte = 0;
    return read(&byte, 1) ? byte : -1;
  }
  void write(const std::uint8_t* data, std::size_t n) {
    if (ok_ && std::fwrite(data, 1, n, out_) != n) fail(std::strerror(errno));
  }
  void write_byte(std::uint8_t byte) { write(&byte, 1); }
  void skip(std::size_t n) {
    std::uint8_t scratch[256 * 3];
    read(scratch, n);
  }
  // Data sub-blocks up to and including the empty one that ends them.
  void copy_sub_blocks() {
    std::uint8_t block[255];
    for (int length = read_byte(); ok_; length = read_byte()) {
      write_byte(static_cast<std::uint8_t>(length));
      if (length == 0) return;
      if (read(block, static_cast<std::size_t>(length)))
        write(block, static_cast<std::size_t>(length));
    }
  }
  void fail(const std::string& reason) {
    if (ok_) reason_ = reason;
    ok_ = false;
  }
  bool ok() const { return ok_; }
  const std::string& reason() const { return reason_; }

 private:
  void fail_reading() { fail(std::ferror(in_) ? std::strerror(errno) : "frame data ends early"); }

  std::FILE* in_;
  std::FILE* out_;
  bool ok_ = true;
  std::string reason_;
};

void copy_image(BlockCopy& copy, const ColourTable& global) {
  std::uint8_t descriptor[9];  // left, top, width, height, packed fields
  if (!copy.read(descriptor, sizeof descriptor)) return;
  std::uint8_t& packed = descriptor[8];
  ColourTable local{};
  const bool has_local = (packed & kTablePresent) != 0;
  const std::size_t local_bytes = has_local ? table_bytes(packed) : 0;
  if (has_local && !copy.read(local.data(), local_bytes)) return;
  const bool keep_local = has_local && !(local_bytes == local.size() && local == global);
  if (has_local && !keep_local)
    packed &= static_cast<std::uint8_t>(~(kTablePresent | kTableSizeBits));
  copy.write_byte(kImageSeparator);
  copy.write(descriptor, sizeof descriptor);
  if (keep_local) copy.write(local.data(), local_bytes);
  const int code_size = copy.read_byte();  // LZW minimum code size
  if (code_size < 0) return;
  copy.write_byte(static_cast<std::uint8_t>(code_size));
  copy.copy_sub_blocks();
}

}  // namespace

ColourTable colour_table(const PaletteEntries& palette) {
  ColourTable table{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) table[i * 3 + c] = display_intensity(palette[i][c]);
  }
  return table;
}

void PaletteTally::count(const PaletteEntries& palette) {
  if (uses_.empty() || uses_[last_].palette != palette) {
    last_ = 0;
    while (last_ < uses_.size() && uses_[last_].palette != palette) ++last_;
    if (last_ == uses_.size()) uses_.push_back({palette, 0});
  }
  ++uses_[last_].frames;
}

const PaletteEntries& PaletteTally::most_used() const {
  static const PaletteEntries black{};
  const Use* best = nullptr;
  for (const Use& use : uses_) {
    if (best == nullptr || use.frames > best->frames) best = &use;
  }
  return best != nullptr ? best->palette : black;
}

bool copy_with_global_table(std::FILE* body, std::FILE* out, const ColourTable& global,
                            std::string* reason) {
  BlockCopy copy(body, out);
  std::uint8_t header[13];  // signature, version, logical screen descriptor
  if (copy.read(header, sizeof header)) {
    if (std::memcmp(header, "GIF89a", 6) != 0) copy.fail("not a GIF89a stream");
    std::uint8_t& packed = header[10];
    if ((packed & kTablePresent) != 0) copy.skip(table_bytes(packed));
    packed = static_cast<std::uint8_t>((packed & ~kTableSizeBits) | kTablePresent | 7);
    header[12] = kPixelAspectByte;
    copy.write(header, sizeof header);
    copy.write(global.data(), global.size());
  }
  bool ended = false;
  while (copy.ok() && !ended) {
    const int introducer = copy.read_byte();
    if (introducer == kExtensionIntroducer) {
      const int label = copy.read_byte();
      copy.write_byte(kExtensionIntroducer);
      copy.write_byte(static_cast<std::uint8_t>(label));
      copy.copy_sub_blocks();
    } else if (introducer == kImageSeparator) {
      copy_image(copy, global);
    } else if (introducer == kTrailer) {
      copy.write_byte(kTrailer);
      ended = true;
    } else if (copy.ok()) {
      copy.fail("unknown block in frame data");
    }
  }
  if (!copy.ok() && reason != nullptr) *reason = copy.reason();
  return copy.ok();
}

}  // namespace vortex::exporting
