#include "export/gif_lzw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace vortex::exporting {
namespace {

// A decoder written from the GIF format alone: the pixel values of one image's data (code
// size byte, sub-blocks), or nothing when the data is malformed.
std::optional<std::vector<int>> decode(const std::vector<std::uint8_t>& image_data) {
  if (image_data.empty()) return std::nullopt;
  const int code_size = image_data[0];
  std::vector<std::uint8_t> bytes;
  std::size_t at = 1;
  while (at < image_data.size() && image_data[at] != 0) {
    bytes.insert(bytes.end(), image_data.begin() + static_cast<long>(at) + 1,
                 image_data.begin() + static_cast<long>(at) + 1 + image_data[at]);
    at += image_data[at] + 1u;
  }
  // at must stand on the empty block and that block must be the last byte; a missing one or
  // anything after it is refused.
  if (at + 1 != image_data.size()) return std::nullopt;  // one empty block, last
  const int clear = 1 << code_size;
  std::vector<std::vector<int>> table;
  const auto reset = [&] {
    // Two empty slots stand for the clear and end codes, so that an entry's index is its code and
    // the first one added gets clear + 2.
    table.assign(static_cast<std::size_t>(clear + 2), {});
    for (int v = 0; v < clear; ++v) table[static_cast<std::size_t>(v)] = {v};
  };
  reset();
  int width = code_size + 1;
  std::size_t bit = 0;
  // No code precedes the first one or the one after a clear, so that code adds no entry.
  int previous = -1;
  std::vector<int> out;
  while (bit + static_cast<std::size_t>(width) <= bytes.size() * 8) {
    int code = 0;
    // Codes are packed from the lowest bit up and may cross a byte boundary.
    for (int k = 0; k < width; ++k, ++bit) code |= (bytes[bit / 8] >> (bit % 8) & 1) << k;
    if (code == clear) {
      reset();
      width = code_size + 1;
      previous = -1;
      continue;
    }
    if (code == clear + 1) return out;
    std::vector<int> entry;
    if (code < static_cast<int>(table.size()) && !table[static_cast<std::size_t>(code)].empty()) {
      entry = table[static_cast<std::size_t>(code)];
    } else if (code == static_cast<int>(table.size()) && previous >= 0) {
      // The code names the entry about to be added, which is the previous one plus its own first
      // value. With code size 2, pixels 1 1 1 can come as codes 1 and 6: the table holds 6 slots,
      // so 6 stands for {1, 1}.
      entry = table[static_cast<std::size_t>(previous)];
      entry.push_back(entry.front());
    } else {
      return std::nullopt;
    }
    if (previous >= 0 && table.size() < 4096) {
      std::vector<int> added = table[static_cast<std::size_t>(previous)];
      added.push_back(entry.front());
      table.push_back(added);
    }
    // The width grows once the next free code no longer fits: with 8 slots that code is 8, which
    // needs 4 bits. It stops at 12 bits, where the table is full with 4096 entries.
    if (table.size() == (1u << width) && width < 12) ++width;
    out.insert(out.end(), entry.begin(), entry.end());
    previous = code;
  }
  return std::nullopt;  // no end code
}

// Runs of a few colours with noise.
std::vector<std::uint8_t> test_image(std::size_t count, int colours, std::uint32_t seed) {
  // The standard fixes this generator's sequence, so a seed gives the same image everywhere.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> image;
  for (std::size_t i = 0; i < count; ++i) {
    // Runs of 37 pixels give long matches, and about one pixel in five is then drawn at random to
    // break them.
    int value = static_cast<int>(i / 37 % static_cast<std::size_t>(colours));
    if (random() % 5 == 0) value = static_cast<int>(random() % static_cast<unsigned>(colours));
    image.push_back(static_cast<std::uint8_t>(value));
  }
  return image;
}

// The bytes of an image's data sub-blocks, after its code size byte, joined.
std::vector<std::uint8_t> sub_block_bytes(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> joined;
  for (std::size_t at = 1; data[at] != 0; at += data[at] + 1u) {
    joined.insert(joined.end(), data.begin() + static_cast<long>(at) + 1,
                  data.begin() + static_cast<long>(at) + 1 + data[at]);
  }
  return joined;
}

TEST(LzwEncoder, EveryPixelDecodesToItsColour) {
  LzwEncoder encoder;  // one encoder for all: nothing of one image may stay for the next
  // One and two pixels are the shortest images; the 200000 noisy ones give far more codes than the
  // table has entries, so coding has to go on past a full table.
  const struct {
    std::size_t count;
    int code_size;
    int colours;
  } cases[] = {{1, 2, 3},       {2, 2, 2},       {5000, 2, 3},  {64000, 6, 63},
               {70000, 8, 255}, {200000, 4, 15}, {300, 8, 256}, {9000, 3, 2}};
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> image =
        test_image(c.count, c.colours, static_cast<std::uint32_t>(c.count));
    std::vector<std::uint8_t> data;
    encoder.encode(image.data(), c.count, c.code_size, data);
    const std::optional<std::vector<int>> pixels = decode(data);
    ASSERT_TRUE(pixels.has_value()) << c.count;
    EXPECT_EQ(*pixels, std::vector<int>(image.begin(), image.end())) << c.count << " pixels";
  }
}

TEST(LzwEncoder, AUniformImageTakesFewCodes) {
  LzwEncoder encoder;
  // Each code can cover one pixel more than the last: 1 + 2 + ... + 357 = 63903, and the 358th
  // takes the remaining 97.
  const std::vector<std::uint8_t> grey(64000, 7);
  std::vector<std::uint8_t> data;
  encoder.encode(grey.data(), grey.size(), 8, data);
  // A run of n takes about sqrt(2n) codes: 358 codes of 9 and 10 bits, about 420 bytes.
  EXPECT_LT(data.size(), 450u);
  EXPECT_EQ(decode(data), std::vector<int>(64000, 7));
}

TEST(LzwRecode, RenumbersTheValuesWithTheSmallestCodeSize) {
  LzwEncoder encoder;
  std::vector<std::uint8_t> image = test_image(30000, 4, 7);
  for (std::uint8_t& v : image) v = static_cast<std::uint8_t>(v * 40 + 60);  // 60..180
  std::vector<std::uint8_t> data;
  encoder.encode(image.data(), image.size(), 8, data);
  const std::vector<std::uint8_t> joined = sub_block_bytes(data);
  std::vector<std::uint16_t> codes;
  ASSERT_TRUE(read_lzw_codes(joined, 8, codes));
  std::array<std::uint8_t, 256> values{};
  for (int v = 0; v < 256; ++v)
    values[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(255 - v);
  values[60] = 0;
  values[100] = 1;
  values[140] = 2;
  values[180] = 3;
  std::vector<std::uint8_t> recoded;
  recode_lzw(codes, 8, values, recoded);
  EXPECT_EQ(recoded[0], 2) << "values 0 to 3 take the smallest code size";
  EXPECT_LT(recoded.size(), data.size());
  const std::optional<std::vector<int>> pixels = decode(recoded);
  ASSERT_TRUE(pixels.has_value());
  ASSERT_EQ(pixels->size(), image.size());
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    ASSERT_EQ((*pixels)[i], values[image[i]]) << i;
  }
}

// Wider codes than the image had leave its table less room: an image of 2-bit values whose
// table filled, renumbered to values of 8 bits, must still decode to every pixel.
TEST(LzwRecode, ToWiderValuesKeepsEveryPixelWhenTheTableFilled) {
  LzwEncoder encoder;
  const std::vector<std::uint8_t> image = test_image(200000, 4, 11);
  std::vector<std::uint8_t> data;
  encoder.encode(image.data(), image.size(), 2, data);
  const std::vector<std::uint8_t> joined = sub_block_bytes(data);
  std::vector<std::uint16_t> codes;
  ASSERT_TRUE(read_lzw_codes(joined, 2, codes));
  ASSERT_GT(*std::max_element(codes.begin(), codes.end()), 4000) << "the table filled";
  EXPECT_EQ(expand_lzw(codes, 2), image);
  std::array<std::uint8_t, 256> values{};
  for (int v = 0; v < 4; ++v)
    values[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(200 + v);
  std::vector<std::uint8_t> recoded;
  recode_lzw(codes, 2, values, recoded);
  EXPECT_EQ(recoded[0], 8);
  const std::optional<std::vector<int>> pixels = decode(recoded);
  ASSERT_TRUE(pixels.has_value());
  ASSERT_EQ(pixels->size(), image.size());
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    ASSERT_EQ((*pixels)[i], values[image[i]]) << i;
  }
}

TEST(LzwRecode, MalformedCodesAreRefused) {
  std::vector<std::uint16_t> codes;
  EXPECT_FALSE(read_lzw_codes({}, 2, codes)) << "no end code";
  // Code size 2: clear 4, end 5, 3-bit codes. Clear, then 6 (not yet defined), then end.
  EXPECT_FALSE(read_lzw_codes({0x74, 0x01}, 2, codes));
  // Clear, 1, 1, end, each code's bits from the lowest.
  EXPECT_TRUE(read_lzw_codes({0x4C, 0x0A}, 2, codes));
  // The clear code is kept in the list, while the end code is checked for and left out.
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{4, 1, 1}));
}

}  // namespace
}  // namespace vortex::exporting
