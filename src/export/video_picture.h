// A frame of the run as the picture a video frame holds: the screen's colours through its
// palette, enlarged as the window does (gfx/picture_scaler.h: each screen pixel a block of the
// output size when it is a whole multiple), or the monitor's look when asked for, then in the
// encoder's pixel format: RGB as it is, or BT.709 Y'CbCr 4:2:0 in the limited range, converted
// here, so that an edge between two blocks mixes only the colours on its two sides. The buffers
// are made once and reused for every frame.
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
  // Pictures of width x height (both even), into frames of the pixel format
  // (AV_PIX_FMT_YUV420P or AV_PIX_FMT_BGR0); in the monitor's look with crt_look.
  VideoPicture(int width, int height, AVPixelFormat pixels, bool crt_look = false);

  // Puts what shown shows into the planes of into, a writable frame of the size and format.
  void convert(const Frame& shown, AVFrame& into);

 private:
  // Where the enlargement's columns only repeat: output columns that show one screen column,
  // one after another, and chroma samples alike, one after another, with the screen columns
  // of their left and right output columns.
  struct ColumnRun {
    std::size_t column = 0;
    std::size_t length = 0;
  };
  struct SampleRun {
    std::size_t left = 0, right = 0;
    std::size_t length = 0;
  };
  // A row of the picture made for the 4:2:0 from the taps, and the row tap it was made for.
  struct Line {
    gfx::Tap row;
    bool made = false;
    std::vector<std::uint32_t> pixels;
  };

  // The screen's colours, 0xFFRRGGBB, into screen_rgb_.
  void colour(const Frame& shown);
  // The picture at the output size into picture_.
  void enlarge();
  // The enlargement to 4:2:0 straight from the screen's colours through the scaler's taps:
  // each different row made once (at the screen's width where columns only repeat, else
  // widened), each run of alike columns or samples worked out once, a row like the one
  // above a copy.
  void taps_to_yuv420(AVFrame& into);
  // The line of a row tap: a screen row itself, or one of the last two made.
  const std::uint32_t* line(const gfx::Tap& row);
  void luma_row(AVFrame& into, std::size_t y, const gfx::Tap& row, bool as_above);
  // The chroma between two lines at the screen's width, a run of samples at a time.
  void chroma_runs(const std::uint32_t* top, const std::uint32_t* bottom, std::uint8_t* cb,
                   std::uint8_t* cr);
  // The enlargement (picture_) into the bytes of a BGR0 frame.
  void to_bgr0(AVFrame& into) const;

  int width_;
  int height_;
  AVPixelFormat pixels_;
  const Frame* shown_ = nullptr;           // the frame being converted
  std::vector<std::uint32_t> screen_rgb_;  // 0xFFRRGGBB of each screen pixel
  std::vector<std::uint32_t> picture_;     // the enlargement, for RGB and the monitor's look
  // 4:2:0 from the taps: the luma's and the chroma's runs, whether lines are widened, the
  // last two lines made (and which was used last) and two screen rows mixed.
  std::vector<ColumnRun> column_runs_;
  std::vector<SampleRun> sample_runs_;
  bool widened_lines_ = false;
  Line lines_[2];
  int recent_ = 0;
  std::vector<std::uint32_t> mixed_;
  std::vector<std::int32_t> blue_sums_, red_sums_;  // for chroma: of each screen column
  gfx::PictureScaler scaler_;
  std::optional<gfx::CrtLook> crt_;  // the monitor's look, when asked for
};

// A picture of width x height 0xFFRRGGBB pixels (both even) to 4:2:0: each luma its pixel's,
// each chroma sample from the four pixels it covers; the same bytes as VideoPicture makes of
// the enlargement.
void picture_to_yuv420(const std::uint32_t* picture, int width, int height, AVFrame& into);

}  // namespace vortex::exporting
