#include "export/webm_display_shape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vortex::exporting {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An element: its id's bytes, a one-byte size, its data.
Bytes element(Bytes id, const Bytes& data) {
  id.push_back(static_cast<std::uint8_t>(0x80 | data.size()));
  id.insert(id.end(), data.begin(), data.end());
  return id;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The tracks of one video of 640x400 shown 533x400, as a muxer writes them.
Bytes tracks(bool crc = false) {
  const Bytes video = element(
      {0xE0}, join({element({0xB0}, {0x02, 0x80}), element({0xBA}, {0x01, 0x90}),
                    element({0x54, 0xB0}, {0x02, 0x15}), element({0x54, 0xBA}, {0x01, 0x90})}));
  const Bytes entry = element({0xAE}, join({element({0xD7}, {0x01}), video}));
  return element({0x16, 0x54, 0xAE, 0x6B},
                 crc ? join({element({0xBF}, {0, 0, 0, 0}), entry}) : entry);
}

// A file's head: the EBML header, a segment of unknown size, an info element, the tracks, a
// cluster.
Bytes file_head(const Bytes& tracks_element) {
  Bytes segment = {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return join({element({0x1A, 0x45, 0xDF, 0xA3}, element({0x42, 0x82}, {'w', 'e', 'b', 'm'})),
               segment, element({0x15, 0x49, 0xA9, 0x66}, {0x2A, 0xD7, 0xB1, 0x83, 0x0F}),
               tracks_element, element({0x1F, 0x43, 0xB6, 0x75}, {0xE7, 0x81, 0x00})});
}

// The display width and height, as the bytes after their ids.
Bytes display_of(const Bytes& data) {
  Bytes out;
  for (std::size_t i = 0; i + 4 < data.size(); ++i) {
    if (data[i] == 0x54 && (data[i + 1] == 0xB0 || data[i + 1] == 0xBA) && data[i + 2] == 0x82) {
      out.push_back(data[i + 3]);
      out.push_back(data[i + 4]);
    }
  }
  return out;
}

TEST(WebmDisplayShape, RewritesTheDisplaySizeAt4By3InTheBytesItHad) {
  Bytes head = file_head(tracks());
  const std::size_t size = head.size();
  EXPECT_TRUE(webm_header_whole(head.data(), head.size()));
  ASSERT_TRUE(set_webm_display_shape(head.data(), head.size()));
  EXPECT_EQ(head.size(), size);
  // 532x399: 4 x 133 by 3 x 133, the third of 400.
  EXPECT_EQ(display_of(head), (Bytes{0x02, 0x14, 0x01, 0x8F}));
  // Done once, it is 4:3: nothing more to do.
  EXPECT_FALSE(set_webm_display_shape(head.data(), head.size()));

  // The tracks alone, as the muxer writes them again at the end.
  Bytes again = tracks();
  ASSERT_TRUE(set_webm_display_shape(again.data(), again.size()));
  EXPECT_EQ(display_of(again), (Bytes{0x02, 0x14, 0x01, 0x8F}));
}

TEST(WebmDisplayShape, LeavesWhatItCannotReadWholeOrThatACrcGuards) {
  const Bytes whole = file_head(tracks());
  // The head cut inside the tracks: not whole yet, and nothing is changed.
  Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() - 12));
  const Bytes before = cut;
  EXPECT_FALSE(webm_header_whole(cut.data(), cut.size()));
  EXPECT_FALSE(set_webm_display_shape(cut.data(), cut.size()));
  EXPECT_EQ(cut, before);
  // Bytes from the middle of a file.
  Bytes middle = join({element({0x1F, 0x43, 0xB6, 0x75}, {0xE7, 0x81, 0x00}), tracks()});
  EXPECT_FALSE(set_webm_display_shape(middle.data(), middle.size()));
  // Tracks with a CRC.
  Bytes guarded = file_head(tracks(true));
  const Bytes guarded_before = guarded;
  EXPECT_FALSE(set_webm_display_shape(guarded.data(), guarded.size()));
  EXPECT_EQ(guarded, guarded_before);
}

}  // namespace
}  // namespace vortex::exporting
