/*
 * Builds GIF colour tables from palettes and rewrites a GIF stream around one shared table.
 * BlockCopy holds both files and the first error, and walk_stream parses the blocks and hands them
 * to callbacks, so both passes of copy_with_global_table read the stream alike. The first pass
 * counts how many images use each table entry, and entry_order turns the counts into new
 * positions. The second writes the stream with the table, the transparent indices and the pixel
 * codes all moved to those positions; they must move together or colours would change.
 */
#include "export/gif_colours.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/gif_lzw.h"
#include "gfx/display_colour.h"

namespace vortex::exporting {
namespace {

constexpr int kExtensionIntroducer = 0x21;
constexpr int kImageSeparator = 0x2C;
constexpr int kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kTablePresent = 0x80;
constexpr std::uint8_t kTableSizeBits = 0x07;

// The low three bits hold n for a table of 2 to the power n + 1 colours, three bytes each: 0 gives
// 6 bytes, 7 gives 768.
std::size_t table_bytes(std::uint8_t packed) {
  return 3u << ((packed & kTableSizeBits) + 1);
}

// Byte-wise reading and writing of the two files; the first failure sticks.
class BlockCopy {
 public:
  BlockCopy(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  // After a failure nothing more is read and the answer stays false, so callers can chain reads
  // and ask once.
  bool read(std::uint8_t* data, std::size_t n) {
    if (ok_ && std::fread(data, 1, n, in_) != n) fail_reading();
    return ok_;
  }
  // Gives -1 on failure, which no byte can be, so a failed read is not taken for a block length or
  // a label.
  int read_byte() {
    std::uint8_t byte = 0;
    return read(&byte, 1) ? byte : -1;
  }
  void write(const std::uint8_t* data, std::size_t n) {
    if (ok_ && std::fwrite(data, 1, n, out_) != n) fail(std::strerror(errno));
  }
  void write_byte(std::uint8_t byte) { write(&byte, 1); }
  void skip(std::size_t n) {
    // Room for the largest colour table, 768 bytes; n must not exceed it.
    std::uint8_t scratch[256 * 3];
    read(scratch, n);
  }
  void fail(const std::string& reason) {
    if (ok_) reason_ = reason;
    ok_ = false;
  }
  bool ok() const { return ok_; }
  const std::string& reason() const { return reason_; }

 private:
  // A short read without a stream error means the file ended, and errno says nothing about that.
  void fail_reading() { fail(std::ferror(in_) ? std::strerror(errno) : "frame data ends early"); }

  std::FILE* in_;
  std::FILE* out_;
  bool ok_ = true;
  std::string reason_;
};

// Reads the data sub-blocks up to and including the empty one that ends them.
void read_sub_blocks(BlockCopy& copy, std::vector<std::uint8_t>& data) {
  data.clear();
  // A length byte is at most 255, so any sub-block fits.
  std::uint8_t block[255];
  for (int length = copy.read_byte(); copy.ok() && length > 0; length = copy.read_byte()) {
    if (copy.read(block, static_cast<std::size_t>(length))) {
      data.insert(data.end(), block, block + length);
    }
  }
}

// The same, kept as they are: each block's length byte, its bytes, and the empty block.
void read_raw_blocks(BlockCopy& copy, std::vector<std::uint8_t>& raw) {
  raw.clear();
  std::uint8_t block[255];
  // The usual way out is the return below, once the empty block's 0 has been stored. A failed read
  // clears ok() and ends the loop before its -1 is stored.
  for (int length = copy.read_byte(); copy.ok(); length = copy.read_byte()) {
    raw.push_back(static_cast<std::uint8_t>(length));
    if (length == 0) return;
    if (copy.read(block, static_cast<std::size_t>(length)))
      raw.insert(raw.end(), block, block + length);
  }
}

void write_sub_blocks(BlockCopy& copy, const std::vector<std::uint8_t>& data) {
  // 600 bytes go out as blocks of 255, 255 and 90, then the empty block; no data gives the empty
  // block alone.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, data.size() - at);
    copy.write_byte(static_cast<std::uint8_t>(length));
    copy.write(data.data() + at, length);
  }
  copy.write_byte(0);
}

// One image of the stream: its graphic control extension (if any), descriptor, local table
// and LZW data.
struct StreamImage {
  std::vector<std::uint8_t> control;  // the extension's sub-blocks as read, empty when none
  std::uint8_t descriptor[9] = {};    // left, top, width, height, packed fields
  std::vector<std::uint8_t> local;    // the local table, empty when none
  int code_size = 0;
  std::vector<std::uint8_t> data;  // the LZW codes, sub-blocks joined
};

// Walks the stream after its header: calls on_image for each image and on_extension for
// each other extension (label, sub-blocks as read), up to the trailer.
template <typename OnImage, typename OnExtension>
void walk_stream(BlockCopy& copy, OnImage on_image, OnExtension on_extension) {
  // One image is reused for the whole walk, so a callback must copy what it wants to keep.
  StreamImage image;
  std::vector<std::uint8_t> blocks;
  bool has_control = false;
  while (copy.ok()) {
    const int introducer = copy.read_byte();
    if (introducer == kExtensionIntroducer) {
      const int label = copy.read_byte();
      read_raw_blocks(copy, blocks);
      // A graphic control extension belongs to the image after it, so it is held until that image
      // has been read. Other extensions are passed on at once.
      if (label == kGraphicControlLabel && !has_control) {
        image.control = blocks;
        has_control = true;
      } else if (copy.ok()) {
        on_extension(static_cast<std::uint8_t>(label), blocks);
      }
    } else if (introducer == kImageSeparator) {
      if (!copy.read(image.descriptor, sizeof image.descriptor)) return;
      const std::uint8_t packed = image.descriptor[8];
      // Without the table flag the size is 0, and an empty local table is how the rest of the code
      // knows that the image has none.
      image.local.assign((packed & kTablePresent) != 0 ? table_bytes(packed) : 0, 0);
      if (!image.local.empty() && !copy.read(image.local.data(), image.local.size())) return;
      image.code_size = copy.read_byte();
      read_sub_blocks(copy, image.data);
      // Drops the control blocks left from an earlier image when this one came without any.
      if (!has_control) image.control.clear();
      if (copy.ok()) on_image(image);
      has_control = false;
    } else if (introducer == kTrailer) {
      return;
    } else if (copy.ok()) {
      copy.fail("unknown block in frame data");
    }
  }
}

// Both passes must decide by this same test, or an image would be recoded in an order that its own
// use had not been counted for.
bool uses_table(const StreamImage& image, const std::vector<std::uint8_t>& global) {
  return image.local.empty() || image.local == global;
}

}  // namespace

std::array<std::uint8_t, 256> entry_order(const std::array<std::uint64_t, 256>& images_using) {
  std::array<std::uint8_t, 256> by_use{};
  for (std::size_t e = 0; e < by_use.size(); ++e) by_use[e] = static_cast<std::uint8_t>(e);
  std::stable_sort(by_use.begin(), by_use.end(), [&](std::uint8_t a, std::uint8_t b) {
    return images_using[a] > images_using[b];
  });
  // Inverts the sorted list, so that position[e] is the new place of entry e. If entries 0, 1 and
  // 2 are used by 2, 5 and 5 images and the others by none, by_use begins 1, 2, 0 and their
  // positions are 2, 0 and 1.
  std::array<std::uint8_t, 256> position{};
  for (std::size_t p = 0; p < by_use.size(); ++p)
    position[by_use[p]] = static_cast<std::uint8_t>(p);
  return position;
}

ColourTable colour_table(const PaletteEntries& palette) {
  const std::array<gfx::Rgb, 256> colours = gfx::display_colours(palette);
  ColourTable table{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) table[i * 3 + c] = colours[i][c];
  }
  return table;
}

GifColourTable gif_colour_table(const PaletteEntries& palette) {
  const ColourTable shown = colour_table(palette);
  GifColourTable table;
  std::vector<std::uint32_t> colours;  // 0xRRGGBB of each entry
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint32_t rgb = static_cast<std::uint32_t>(shown[i * 3]) << 16 |
                              static_cast<std::uint32_t>(shown[i * 3 + 1]) << 8 | shown[i * 3 + 2];
    std::size_t at = 0;
    while (at < colours.size() && colours[at] != rgb) ++at;
    if (at == colours.size()) colours.push_back(rgb);
    table.entry[i] = static_cast<std::uint8_t>(at);
  }
  table.colours = static_cast<int>(colours.size());
  // The spare entry counts towards the size. 3 colours want 4 entries, so 2 bits; 4 colours want
  // 5, so 3 bits, with entry 4 as the spare. With 256 colours there is no room for one.
  const int wanted = table.colours < 256 ? table.colours + 1 : 256;
  while ((1 << table.bits) < wanted) ++table.bits;
  table.spare = table.colours < 256 ? table.colours : -1;
  // The spare entry and the padding keep these zeros; only real colours are filled in below.
  table.bytes.assign(3u << table.bits, 0);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    table.bytes[i * 3] = static_cast<std::uint8_t>(colours[i] >> 16);
    table.bytes[i * 3 + 1] = static_cast<std::uint8_t>(colours[i] >> 8);
    table.bytes[i * 3 + 2] = static_cast<std::uint8_t>(colours[i]);
  }
  return table;
}

void PaletteTally::count(const PaletteEntries& palette) {
  // While the palette stays the same this costs one comparison. After a change the list is
  // searched, so a palette that returns adds to its old count.
  if (uses_.empty() || uses_[last_].palette != palette) {
    last_ = 0;
    while (last_ < uses_.size() && uses_[last_].palette != palette) ++last_;
    if (last_ == uses_.size()) uses_.push_back({palette, 0});
  }
  ++uses_[last_].frames;
}

const PaletteEntries& PaletteTally::most_used() const {
  // Static because the caller gets a reference. One into uses_ lasts only until count adds a
  // palette, which may move the vector.
  static const PaletteEntries black{};
  const Use* best = nullptr;
  for (const Use& use : uses_) {
    // The strict comparison keeps the earlier palette on a tie.
    if (best == nullptr || use.frames > best->frames) best = &use;
  }
  return best != nullptr ? best->palette : black;
}

bool copy_with_global_table(std::FILE* body, std::FILE* out,
                            const std::vector<std::uint8_t>& global, std::string* reason) {
  BlockCopy copy(body, out);
  // Finds the table's size in bits: 12 bytes give 2 and 768 give 8. A length of 10 also stops at
  // 2, but 3 << 2 is 12, so it is refused.
  int global_bits = 1;
  while (global_bits < 8 && (3u << global_bits) < global.size()) ++global_bits;
  if (global.size() != (3u << global_bits)) copy.fail("a colour table of no GIF size");
  // The GIF is taken to begin where body stands now, and the second pass returns to this place.
  const long start = std::ftell(body);
  std::uint8_t header[13];  // signature, version, logical screen descriptor
  // Leaves body just behind the header and its colour table, if any, which is where walk_stream
  // has to start. The table's bytes are dropped, since global takes its place.
  const auto read_header = [&] {
    if (!copy.read(header, sizeof header)) return;
    if (std::memcmp(header, "GIF89a", 6) != 0) return copy.fail("not a GIF89a stream");
    if ((header[10] & kTablePresent) != 0) copy.skip(table_bytes(header[10]));
  };
  // First pass: which entries of the global table each image drawing through it uses.
  std::array<std::uint64_t, 256> images_using{};
  std::vector<std::uint16_t> codes;
  read_header();
  walk_stream(
      copy,
      [&](const StreamImage& image) {
        if (!uses_table(image, global)) return;
        if (!read_lzw_codes(image.data, image.code_size, codes)) {
          return copy.fail("bad image data");
        }
        // An image counts once for an entry, however many pixels show it. Codes below 1 <<
        // code_size stand for single entries, and LZW builds its longer strings from entries
        // already sent, so each entry in use turns up as such a code.
        std::array<bool, 256> used{};
        for (const std::uint16_t code : codes) {
          if (code < (1 << image.code_size)) used[code] = true;
        }
        for (std::size_t e = 0; e < used.size(); ++e) images_using[e] += used[e] ? 1 : 0;
      },
      [](std::uint8_t, const std::vector<std::uint8_t>&) {});
  const std::array<std::uint8_t, 256> position = entry_order(images_using);
  std::vector<std::uint8_t> reordered(global.size());
  // Each colour moves to its entry's new place, so position[e] shows afterwards what e showed
  // before.
  for (std::size_t e = 0; e < global.size() / 3; ++e) {
    std::copy_n(global.begin() + static_cast<std::ptrdiff_t>(e * 3), 3,
                reordered.begin() + static_cast<std::ptrdiff_t>(position[e] * 3));
  }

  // Second pass: the copy.
  if (copy.ok() && std::fseek(body, start, SEEK_SET) != 0) copy.fail(std::strerror(errno));
  read_header();
  if (copy.ok()) {
    // The size field holds one less than the bits, 7 for 256 colours; bits outside the table flag
    // and size stay as read.
    header[10] = static_cast<std::uint8_t>((header[10] & ~kTableSizeBits) | kTablePresent |
                                           (global_bits - 1));
    header[12] = kPixelAspectByte;
    copy.write(header, sizeof header);
    copy.write(reordered.data(), reordered.size());
  }
  std::vector<std::uint8_t> data;
  walk_stream(
      copy,
      [&](const StreamImage& image) {
        const bool global_drawn = uses_table(image, global);
        if (!image.control.empty()) {
          std::vector<std::uint8_t> control = image.control;  // 4, packed, delay, index, 0
          // The transparent index has to follow its entry to the new place, or another colour
          // would turn transparent. Images with their own table keep their order and so their
          // index.
          if (global_drawn && control.size() >= 5) control[4] = position[control[4]];
          copy.write_byte(kExtensionIntroducer);
          copy.write_byte(kGraphicControlLabel);
          copy.write(control.data(), control.size());
        }
        std::uint8_t descriptor[9];
        // With the flag and size cleared a decoder uses the global table and expects the code size
        // right after the descriptor, so no table bytes may follow here.
        std::copy_n(image.descriptor, 9, descriptor);
        if (global_drawn)
          descriptor[8] &= static_cast<std::uint8_t>(~(kTablePresent | kTableSizeBits));
        copy.write_byte(kImageSeparator);
        copy.write(descriptor, sizeof descriptor);
        // An image with its own table keeps its table, code size and codes; only the cut into
        // sub-blocks is made anew.
        if (!global_drawn) {
          copy.write(image.local.data(), image.local.size());
          copy.write_byte(static_cast<std::uint8_t>(image.code_size));
          return write_sub_blocks(copy, image.data);
        }
        // Decoded again because codes is overwritten by each image and the first pass kept only
        // the counts.
        if (!read_lzw_codes(image.data, image.code_size, codes)) return copy.fail("bad image data");
        data.clear();
        // Nothing else is written for this image, so data must come back with the code size byte
        // and the sub-blocks, the empty one included.
        recode_lzw(codes, image.code_size, position, data);
        copy.write(data.data(), data.size());
      },
      [&](std::uint8_t label, const std::vector<std::uint8_t>& blocks) {
        copy.write_byte(kExtensionIntroducer);
        copy.write_byte(label);
        copy.write(blocks.data(), blocks.size());
      });
  // walk_stream takes the trailer without passing it to a callback, so it is written here; after a
  // failure this writes nothing.
  copy.write_byte(kTrailer);
  if (!copy.ok() && reason != nullptr) *reason = copy.reason();
  return copy.ok();
}

}  // namespace vortex::exporting
