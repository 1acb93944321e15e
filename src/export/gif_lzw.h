// The LZW compression of a GIF image's pixels.
//
// The encoder is the plain greedy one: it emits the longest string of the table that matches
// and adds that string and the next pixel. The table is cleared when it is full, as every
// decoder expects.
//
// Codes are read and written as decoders count them: after a clear code the width is one bit
// more than the minimum code size, and it grows by one bit once the codes read since the
// clear reach the next power of two, up to 12 bits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vortex::exporting {

// Packs codes into the data sub-blocks of a GIF image, the widths following the decoder.
class LzwCodeWriter {
 public:
  // Starts the image data in out with the minimum code size byte (2 to 8).
  void start(int min_code_size, std::vector<std::uint8_t>& out);
  // Writes a code; clear() writes the clear code and narrows the codes again.
  void put(int code);
  void clear();
  // Writes the end code, the last bits and the empty block.
  void finish();

  int clear_code() const { return 1 << min_code_size_; }
  int end_code() const { return clear_code() + 1; }

 private:
  void put_bits(int code);

  std::vector<std::uint8_t>* out_ = nullptr;
  std::array<std::uint8_t, 255> block_{};
  std::size_t block_size_ = 0;
  std::uint32_t bit_buffer_ = 0;
  int bit_count_ = 0;
  int min_code_size_ = 2;
  int width_ = 3;
  int codes_since_clear_ = 0;
};

class LzwEncoder {
 public:
  // Appends the image data of a GIF image of count pixels (colour indices, row by row) to
  // out: the minimum code size byte, the codes in data sub-blocks and the empty block that
  // ends them. Every index must be below 1 << min_code_size; min_code_size is 2 to 8.
  void encode(const std::uint8_t* pixels, std::size_t count, int min_code_size,
              std::vector<std::uint8_t>& out);

 private:
  static constexpr int kMaxCodes = 4096;

  // The string of code extended by value: child_[code << min_code_size | value], 0 when the
  // table has none (no string's code is 0). A row is cleared when its code is made.
  std::vector<std::uint16_t> child_;
  LzwCodeWriter writer_;
};

// The codes of GIF image data (the sub-blocks after the minimum code size byte), up to the
// end code. False when the data is not well formed.
bool read_lzw_codes(const std::vector<std::uint8_t>& data, int min_code_size,
                    std::vector<std::uint16_t>& codes);

// The pixel values the codes (read with code_size, as read_lzw_codes gives them) stand for.
std::vector<std::uint8_t> expand_lzw(const std::vector<std::uint16_t>& codes, int code_size);

// Writes the codes read with from_code_size again with the pixel values renumbered by
// `values` (new value of each old one) and the smallest code size that holds them: the same
// strings, the same clears, where the table has room for them at the new size; otherwise
// (wider roots, a table that filled) the renumbered pixels coded afresh. Appends the image
// data, with its code size byte, to out.
void recode_lzw(const std::vector<std::uint16_t>& codes, int from_code_size,
                const std::array<std::uint8_t, 256>& values, std::vector<std::uint8_t>& out);

}  // namespace vortex::exporting
