// The images of one frame of the GIF, coded from that frame and the one before alone, so
// that frames can be coded in any order, on any thread, and give the same bytes.
//
// The first frame covers the whole picture; every other covers only the smallest rectangle
// holding the pixels whose colour changed, drawn over the frame before (disposal "do not
// dispose"), and is coded in three ways, the smallest kept: every pixel its colour; the pixels
// that keep their colour transparent except runs of one colour continuing a pixel beside them;
// all of them transparent. A frame that changes no colour (only palette indices) is one
// transparent pixel, and a frame longer than one image can wait goes on in such pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "export/frame_recorder.h"
#include "export/gif_colours.h"
#include "export/gif_lzw.h"

namespace vortex::exporting {

// The longest wait one GIF image can carry; a longer frame goes on in 1x1 images.
inline constexpr std::uint64_t kMaxGifDelay = 65535;

// The source pixel that output pixel i of `target` shows, of `source` pixels: the one its
// centre falls on.
constexpr int nearest_source(int i, int source, int target) {
  return static_cast<int>((2 * static_cast<long long>(i) + 1) * source / (2LL * target));
}

// The GIF's size and the screen column and row each of its columns and rows shows.
struct GifGeometry {
  GifGeometry(int width, int height);

  int width;
  int height;
  std::vector<int> columns;
  std::vector<int> rows;
};

// One frame's images, ready to go into the file.
struct CodedFrame {
  std::vector<std::uint8_t> bytes;  // graphic control extensions and images
  std::uint64_t images = 0;
};

// Codes frames; keeps its buffers from one frame to the next. One per thread.
class GifFrameCoder {
 public:
  explicit GifFrameCoder(const GifGeometry& geometry) : geometry_(&geometry) {}

  // The images of frame, shown for delay hundredths after before (null: frame is the first).
  void code(const Frame* before, const Frame& frame, std::uint64_t delay, CodedFrame& out);

 private:
  void put_frame_image(const Frame* before, const Frame& frame, const GifColourTable& table,
                       std::uint64_t delay, CodedFrame& out);
  void put_still_image(const GifColourTable& table, std::uint64_t delay, CodedFrame& out);
  void put_image(const Rect& rect, const GifColourTable& table, int transparent,
                 std::uint64_t delay, CodedFrame& out);

  const GifGeometry* geometry_;
  std::vector<std::uint32_t> was_;     // the colour each screen pixel shows before, 0xRRGGBB
  std::vector<std::uint32_t> now_;     // the same for the frame
  std::vector<std::uint8_t> entries_;  // the table entries of an image's pixels
  std::vector<std::uint8_t> free_;     // which of them keep their colour
  std::vector<std::uint8_t> fixed_;    // the entries chosen for them in one coding
  std::vector<std::uint8_t> coded_;    // an image's LZW data, the smallest found
  std::vector<std::uint8_t> trial_;    // another coding of it
  LzwEncoder lzw_;
};

}  // namespace vortex::exporting
