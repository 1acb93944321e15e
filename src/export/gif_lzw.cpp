#include "export/gif_lzw.h"

#include <algorithm>

namespace vortex::exporting {
namespace {

constexpr int kMaxWidth = 12;
// Strings followed at once while matching; more only find the same length again.
constexpr std::size_t kMatchesFollowed = 16;

std::size_t slot_of(std::uint32_t key, std::size_t slots) {
  return (key * 2654435761u) >> 18 & (slots - 1);
}

std::uint32_t key_of(int prefix, int symbol) {
  return static_cast<std::uint32_t>(prefix) << 8 | static_cast<std::uint32_t>(symbol);
}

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
  if (end_code() + 1 + codes_since_clear_ > (1 << width_) && width_ < kMaxWidth) ++width_;
}

void LzwCodeWriter::put_bits(int code) {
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

int LzwEncoder::find(int prefix, int symbol) const {
  const std::uint32_t key = key_of(prefix, symbol);
  for (std::size_t s = slot_of(key, kSlots);; s = (s + 1) & (kSlots - 1)) {
    if (generation_[s] != current_generation_) return -1;
    if (keys_[s] == key) return codes_[s];
  }
}

void LzwEncoder::add(int prefix, int symbol, int code) {
  const std::uint32_t key = key_of(prefix, symbol);
  std::size_t s = slot_of(key, kSlots);
  while (generation_[s] == current_generation_) s = (s + 1) & (kSlots - 1);
  generation_[s] = current_generation_;
  keys_[s] = key;
  codes_[s] = static_cast<std::uint16_t>(code);
}

void LzwEncoder::clear_table() {
  if (++current_generation_ == 0) {
    generation_.fill(0);
    current_generation_ = 1;
  }
}

std::size_t LzwEncoder::longest(const LzwPixels& pixels, std::size_t i, int first, int* code) {
  const int transparent = pixels.transparent;
  matches_.assign(1, first);
  std::size_t j = i + 1;
  for (; j < pixels.count; ++j) {
    longer_.clear();
    const int colour = pixels.colour[j];
    const bool either =
        transparent >= 0 && pixels.free != nullptr && pixels.free[j] != 0 && transparent != colour;
    for (const int m : matches_) {
      if (longer_.size() >= kMatchesFollowed) break;
      // Transparent first: of strings of one length, the one emitted keeps free pixels
      // transparent, so that the table does not fill with mixtures of the two.
      if (either) {
        const int by_transparent = find(m, transparent);
        if (by_transparent >= 0) longer_.push_back(by_transparent);
      }
      const int by_colour = find(m, colour);
      if (by_colour >= 0) longer_.push_back(by_colour);
    }
    if (longer_.empty()) break;
    matches_.swap(longer_);
  }
  if (code != nullptr) *code = matches_.front();
  return j;
}

int LzwEncoder::first_value(const LzwPixels& pixels, std::size_t i) {
  const int colour = pixels.colour[i];
  const int transparent = pixels.transparent;
  if (transparent < 0 || pixels.free == nullptr || pixels.free[i] == 0 || transparent == colour) {
    return colour;
  }
  return longest(pixels, i, transparent, nullptr) >= longest(pixels, i, colour, nullptr)
             ? transparent
             : colour;
}

void LzwEncoder::encode(const LzwPixels& pixels, int min_code_size,
                        std::vector<std::uint8_t>& out) {
  writer_.start(min_code_size, out);
  clear_table();
  int next_code = writer_.end_code() + 1;
  std::size_t i = 0;
  int first = pixels.count > 0 ? first_value(pixels, 0) : 0;
  while (i < pixels.count) {
    int code = 0;
    const std::size_t j = longest(pixels, i, first, &code);
    writer_.put(code);
    i = j;
    if (i == pixels.count) break;
    first = first_value(pixels, i);
    add(code, first, next_code++);
    if (next_code == kMaxCodes - 1) {
      writer_.clear();
      clear_table();
      next_code = writer_.end_code() + 1;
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
    if (running < (1 << kMaxWidth) + 1 && ++running > (1 << width) && width < kMaxWidth) ++width;
  }
  return false;
}

void recode_lzw(const std::vector<std::uint16_t>& codes, int from_code_size,
                const std::array<std::uint8_t, 256>& values, std::vector<std::uint8_t>& out) {
  const int from_clear = 1 << from_code_size;
  int max_value = 0;
  for (const std::uint16_t code : codes) {
    if (code < from_clear) max_value = std::max<int>(max_value, values[code]);
  }
  LzwCodeWriter writer;
  writer.start(code_size_for(max_value), out);
  const int shift = writer.end_code() - (from_clear + 1);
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
