/*
 * Codes pixel indices as GIF LZW data, reads such data back into codes, and rewrites codes for
 * renumbered pixels. The encoder hands the code of each matched string to the writer, which packs
 * it into bits and blocks; start must come first and finish last, as the writer holds the output
 * pointer and a partial byte in between. Recoding takes codes the reader accepted and either
 * shifts them into a writer or expands and encodes them again. Writer and reader must widen at the
 * same count, or all later codes are misread.
 */
#include "export/gif_lzw.h"

#include <algorithm>

namespace vortex::exporting {
namespace {

constexpr int kMaxWidth = 12;

// The result is at least 2: a highest value of 3 gives 2, 4 gives 3 and 255 gives 8.
int code_size_for(int max_value) {
  int bits = 2;
  while ((1 << bits) <= max_value) ++bits;
  return bits;
}

}  // namespace

void LzwCodeWriter::start(int min_code_size, std::vector<std::uint8_t>& out) {
  out_ = &out;
  min_code_size_ = min_code_size;
  width_ = min_code_size + 1;
  block_size_ = 0;
  bit_buffer_ = 0;
  bit_count_ = 0;
  out.push_back(static_cast<std::uint8_t>(min_code_size));
  clear();
}

void LzwCodeWriter::clear() {
  put_bits(clear_code());  // as wide as the codes before it
  width_ = min_code_size_ + 1;
  codes_since_clear_ = 0;
}

void LzwCodeWriter::put(int code) {
  put_bits(code);
  ++codes_since_clear_;
  // The decoder makes no string from the first code after a clear, so its table runs one behind
  // this count. With size 2 the third code gives 5 + 1 + 3 = 9 > 8: code 8 may come next and needs
  // 4 bits.
  if (end_code() + 1 + codes_since_clear_ > (1 << width_) && width_ < kMaxWidth) ++width_;
}

void LzwCodeWriter::put_bits(int code) {
  // At most 7 bits wait here and 12 join them, so 32 are enough. Codes 4, 1 and 5 at 3 bits make
  // 332: byte 0x4C goes out and a single 1 bit stays.
  bit_buffer_ |= static_cast<std::uint32_t>(code) << bit_count_;
  bit_count_ += width_;
  while (bit_count_ >= 8) {
    block_[block_size_++] = static_cast<std::uint8_t>(bit_buffer_);
    bit_buffer_ >>= 8;
    bit_count_ -= 8;
    if (block_size_ == block_.size()) {
      out_->push_back(static_cast<std::uint8_t>(block_size_));
      out_->insert(out_->end(), block_.begin(), block_.end());
      block_size_ = 0;
    }
  }
}

void LzwCodeWriter::finish() {
  put_bits(end_code());
  if (bit_count_ > 0) {
    // put_bits empties a full block at once, so there is room for this byte.
    block_[block_size_++] = static_cast<std::uint8_t>(bit_buffer_);
    bit_buffer_ = 0;
    bit_count_ = 0;
  }
  if (block_size_ > 0) {
    out_->push_back(static_cast<std::uint8_t>(block_size_));
    out_->insert(out_->end(), block_.begin(),
                 block_.begin() + static_cast<std::ptrdiff_t>(block_size_));
    block_size_ = 0;
  }
  out_->push_back(0);
}

void LzwEncoder::encode(const std::uint8_t* pixels, std::size_t count, int min_code_size,
                        std::vector<std::uint8_t>& out) {
  writer_.start(min_code_size, out);
  const std::size_t row = std::size_t{1} << min_code_size;
  child_.resize(row * kMaxCodes);
  const int first_code = writer_.end_code() + 1;
  // The roots' rows; a made code's row is cleared as it is made.
  const auto clear_table = [&] { std::fill_n(child_.begin(), row * row, std::uint16_t{0}); };
  // Rows left from before a clear do no harm: no root leads to them until their code is made
  // again.
  clear_table();
  int next_code = first_code;
  std::size_t i = 0;
  while (i < count) {
    int code = pixels[i++];
    while (i < count) {
      const std::uint16_t longer =
          child_[static_cast<std::size_t>(code) << min_code_size | pixels[i]];
      if (longer == 0) break;
      code = longer;
      ++i;
    }
    writer_.put(code);
    if (i == count) break;
    // The pixel that broke the match is not consumed; it starts the next string.
    child_[static_cast<std::size_t>(code) << min_code_size | pixels[i]] =
        static_cast<std::uint16_t>(next_code);
    std::fill_n(child_.begin() + static_cast<std::ptrdiff_t>(next_code * row), row,
                std::uint16_t{0});
    if (++next_code == kMaxCodes - 1) {
      writer_.clear();
      clear_table();
      next_code = first_code;
    }
  }
  writer_.finish();
}

bool read_lzw_codes(const std::vector<std::uint8_t>& data, int min_code_size,
                    std::vector<std::uint16_t>& codes) {
  if (min_code_size < 2 || min_code_size > 8) return false;
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  int width = min_code_size + 1;
  int running = end + 1;  // the decoder's count: the code after the last one defined
  std::size_t bit = 0;
  const std::size_t bits = data.size() * 8;
  codes.clear();
  while (bit + static_cast<std::size_t>(width) <= bits) {
    int code = 0;
    for (int k = 0; k < width; ++k, ++bit) code |= (data[bit >> 3] >> (bit & 7) & 1) << k;
    if (code == end) return true;
    codes.push_back(static_cast<std::uint16_t>(code));
    if (code == clear) {
      width = min_code_size + 1;
      running = end + 1;
      continue;
    }
    if (code >= running) return false;
    // The same rule as in LzwCodeWriter::put. The count stops at 4097, so a full table that is not
    // cleared can still be read.
    if (running < (1 << kMaxWidth) + 1 && ++running > (1 << width) && width < kMaxWidth) ++width;
  }
  return false;
}

std::vector<std::uint8_t> expand_lzw(const std::vector<std::uint16_t>& codes, int code_size) {
  const int clear = 1 << code_size;
  const int first = clear + 2;
  std::vector<std::uint16_t> prefix(1 << kMaxWidth);
  std::vector<std::uint8_t> last(1 << kMaxWidth);
  std::vector<std::uint8_t> out;
  int next = first;
  int previous = -1;
  // Appends the string of code, known to the table; returns where it begins.
  const auto emit = [&](int code) {
    const std::size_t begin = out.size();
    // A prefix is a lower code than the one it belongs to, so the walk ends at a root. It gives
    // the values last to first, hence the reverse.
    for (; code >= first; code = prefix[static_cast<std::size_t>(code)]) {
      out.push_back(last[static_cast<std::size_t>(code)]);
    }
    out.push_back(static_cast<std::uint8_t>(code));
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(begin), out.end());
    return begin;
  };
  for (const std::uint16_t code : codes) {
    if (code == clear) {
      next = first;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      emit(code);
    } else {
      // A code not yet in the table is the string before and its own first value.
      const std::size_t begin = emit(code < next ? code : previous);
      // With size 2, codes 4, 1, 6 come here with next at 6: emit writes the 1 again, and this
      // adds its first value, for 1, 1, 1 in all.
      if (code >= next) out.push_back(out[begin]);
      if (next < (1 << kMaxWidth)) {
        prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(previous);
        last[static_cast<std::size_t>(next)] = out[begin];
        ++next;
      }
    }
    previous = code;
  }
  return out;
}

void recode_lzw(const std::vector<std::uint16_t>& codes, int from_code_size,
                const std::array<std::uint8_t, 256>& values, std::vector<std::uint8_t>& out) {
  const int from_clear = 1 << from_code_size;
  int max_value = 0;
  int max_code = 0;
  for (const std::uint16_t code : codes) {
    // Looking at root codes is enough: table strings are built only from values that came as roots
    // since the last clear.
    if (code < from_clear) max_value = std::max<int>(max_value, values[code]);
    max_code = std::max<int>(max_code, code);
  }
  const int code_size = code_size_for(max_value);
  // Made codes start right after the end code, so they move by the change in the number of roots:
  // from size 2 to 3, code 6 becomes 10.
  const int shift = (1 << code_size) - from_clear;
  if (max_code + shift >= (1 << kMaxWidth)) {
    // Wider roots leave the table less room: the strings the codes made would run past its
    // last code. The pixels are coded afresh instead.
    std::vector<std::uint8_t> pixels = expand_lzw(codes, from_code_size);
    for (std::uint8_t& p : pixels) p = values[p];
    LzwEncoder().encode(pixels.data(), pixels.size(), code_size, out);
    return;
  }
  LzwCodeWriter writer;
  writer.start(code_size, out);
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const int code = codes[k];
    if (code == from_clear) {
      if (k > 0) writer.clear();  // start() wrote the first one
    } else if (code < from_clear) {
      writer.put(values[static_cast<std::size_t>(code)]);
    } else {
      writer.put(code + shift);
    }
  }
  writer.finish();
}

}  // namespace vortex::exporting
