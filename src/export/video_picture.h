// A frame of the run as the picture a video frame holds: the screen's colours through its
// palette, each screen pixel a block of the output size (or the window's sharp enlargement for
// another size, or the monitor's look when asked for), then in the encoder's pixel format: RGB as
// it is, or BT.709 Y'CbCr 4:2:0 in the limited range, converted here, row by row, so that an edge
// between two blocks mixes only the colours on its two sides. The buffers are made once and reused
// for every frame.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <optional>
#include <vector>

#include "export/frame_recorder.h"
#include "gfx/crt_look.h"
#include "gfx/picture_scaler.h"

namespace vortex::exporting {

class VideoPicture {
 public:
  // Pictures of width x height, into frames of the pixel format (AV_PIX_FMT_YUV420P or
  // AV_PIX_FMT_BGR0); in the monitor's look with crt_look.
  VideoPicture(int width, int height, AVPixelFormat pixels, bool crt_look = false);

  // Puts what shown shows into the planes of into, a writable frame of the size and format.
  void convert(const Frame& shown, AVFrame& into);

 private:
  // The screen's colours, 0xFFRRGGBB, into screen_rgb_.
  void colour(const Frame& shown);
  // The picture at the output size, rows of `stride` pixels from out.
  void enlarge(std::uint32_t* out, std::size_t stride);
  // Whole blocks to 4:2:0 from the screen's colours: luma for each screen pixel, each chroma
  // sample the mean of the four output pixels it covers.
  void blocks_to_yuv420(AVFrame& into);
  // The enlargement in picture_ to 4:2:0, the same way from its pixels.
  void picture_to_yuv420(AVFrame& into);
  // The enlargement (picture_) into the bytes of a BGR0 frame.
  void to_bgr0(AVFrame& into) const;

  int width_;
  int height_;
  AVPixelFormat pixels_;
  bool whole_blocks_;  // the size is a whole multiple of the screen, and no monitor's look
  const Frame* shown_ = nullptr;           // the frame being converted
  std::vector<std::uint32_t> screen_rgb_;  // 0xFFRRGGBB of each screen pixel
  std::vector<std::uint32_t> picture_;     // the enlargement, for RGB and 4:2:0 at other sizes
  std::vector<int> column_of_, row_of_;    // the column and row of the colours each shows
  std::vector<std::uint8_t> luma_;         // whole blocks: of each screen pixel
  std::vector<std::int32_t> blue_, red_;   // whole blocks: chroma, not yet rounded
  std::vector<bool> same_row_;             // the enlargement's rows that repeat the one above
  gfx::PictureScaler scaler_;
  std::optional<gfx::CrtLook> crt_;  // the monitor's look, when asked for
};

}  // namespace vortex::exporting
