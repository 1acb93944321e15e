/*
 * Checks the pictures VideoPicture writes into FFmpeg frames against slower references built from
 * the same screen. A seeded test screen goes through the converter on one side and, on the other,
 * through its palette and PictureScaler to a full-size RGB picture. From that picture the tests
 * work out BT.709 values in floating point, run the plain whole-picture conversion, or compare the
 * colours directly.
 */
#include "export/video_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "gfx/display_colour.h"
#include "gfx/picture_scaler.h"

namespace vortex::exporting {
namespace {

// av_frame_free takes the pointer's address and sets it to null. Here that is the deleter's own
// parameter, which does no harm, since unique_ptr does not use its pointer again.
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// The format and size must be set before av_frame_get_buffer, which works out the planes from
// them. Alignment 0 lets FFmpeg choose, so a row may be longer than its pixels and has to be
// reached through linesize.
FramePtr make_frame(int width, int height, AVPixelFormat pixels) {
  FramePtr frame(av_frame_alloc());
  frame->format = pixels;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

// Stretches of repeated pixels and rows beside noise, so that the conversion's shortcuts for
// what repeats and its work on what changes are both seen.
Frame patterned_frame() {
  // The fixed seed gives the same screen on each run, so a failure can be repeated.
  std::mt19937 random(31);
  Frame frame;
  for (auto& entry : frame.palette) {
    // Palette components have six bits, 0 to 63.
    for (auto& component : entry) component = static_cast<std::uint8_t>(random() % 64);
  }
  for (int y = 0; y < gfx::kScreenHeight; ++y) {
    for (int x = 0; x < gfx::kScreenWidth; ++x) {
      // Cells of 32 by 20 pixels alternate like a chessboard. In a plain cell the value changes
      // only every 40 columns and 50 rows: at x = 100, y = 50 it is 2 * 16 + 1 = 33.
      const bool noisy = (y / 20 + x / 32) % 2 == 0;
      frame.pixels[static_cast<std::size_t>(y) * gfx::kScreenWidth + x] =
          static_cast<std::uint8_t>(noisy ? random() : (x / 40) * 16 + y / 50);
    }
  }
  return frame;
}

// The picture the video shows: each screen pixel's colour, enlarged as the window does.
std::vector<std::uint32_t> enlargement(const Frame& frame, int width, int height) {
  const auto colours = gfx::display_argb(frame.palette);
  std::vector<std::uint32_t> screen(gfx::kPixelCount);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = colours[frame.pixels[i]];
  gfx::PictureScaler scaler;
  scaler.resize({width, height}, gfx::sharp_prescale(gfx::kScreenWidth, width),
                gfx::sharp_prescale(gfx::kScreenHeight, height));
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  scaler.scale(screen.data(), out.data(), width);
  return out;
}

// The shift binds tighter than the mask, so this is (c >> shift) & 0xFF: 16 gives red, 8 green and
// 0 blue.
double component(std::uint32_t c, int shift) {
  return static_cast<double>(c >> shift & 0xFF);
}

// BT.709 in the limited range, in real numbers.
double luma(double r, double g, double b) {
  // The weights add up to 1, so black gives 16 and white 16 + 219 = 235.
  return 16 + 219 * (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

TEST(VideoPicture, FourTwoZeroIsBt709OfThePictureAtEverySize) {
  const Frame frame = patterned_frame();
  for (const auto& [width, height] :
       {std::pair{1600, 1200}, {640, 400}, {800, 600}, {1000, 750}, {962, 604}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    VideoPicture picture(width, height, AV_PIX_FMT_YUV420P);
    FramePtr out = make_frame(width, height, AV_PIX_FMT_YUV420P);
    picture.convert(frame, *out);
    const std::vector<std::uint32_t> rgb = enlargement(frame, width, height);
    // Shared by the luma and chroma loops: five bad samples end the checks of this size, so a
    // broken conversion does not flood the log. If luma uses them up, chroma is not looked at.
    int wrong = 0;
    for (int y = 0; y < height && wrong < 5; ++y) {
      for (int x = 0; x < width && wrong < 5; ++x) {
        const std::uint32_t c = rgb[static_cast<std::size_t>(y) * width + x];
        const double want = luma(component(c, 16), component(c, 8), component(c, 0));
        const int got = out->data[0][y * out->linesize[0] + x];
        // Rounding to the nearest integer is at most 0.5 off; the other 0.01 is slack for the
        // arithmetic.
        if (std::abs(got - want) > 0.51) {
          ADD_FAILURE() << "luma at " << x << "," << y << ": " << got << " for " << want;
          ++wrong;
        }
      }
    }
    for (int y = 0; y < height / 2 && wrong < 5; ++y) {
      for (int x = 0; x < width / 2 && wrong < 5; ++x) {
        // A chroma sample stands for 2 by 2 picture pixels, so their colours are averaged before
        // the matrix is applied. Halving both sides needs even sizes, as those in the list are.
        double r = 0, g = 0, b = 0;
        for (const int dy : {0, 1}) {
          for (const int dx : {0, 1}) {
            const std::uint32_t c = rgb[static_cast<std::size_t>(2 * y + dy) * width + 2 * x + dx];
            r += component(c, 16) / 4;
            g += component(c, 8) / 4;
            b += component(c, 0) / 4;
          }
        }
        // The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which bring each difference to
        // half of full scale at most, hence 128 plus or minus 112. Pure blue has y709 = 18.411, so
        // its Cb is 128 + 224 * 236.589 / 1.8556 / 255 = 240.
        const double y709 = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double want_cb = 128 + 224 * (b - y709) / 1.8556 / 255;
        const double want_cr = 128 + 224 * (r - y709) / 1.5748 / 255;
        const int cb = out->data[1][y * out->linesize[1] + x];
        const int cr = out->data[2][y * out->linesize[2] + x];
        if (std::abs(cb - want_cb) > 0.51 || std::abs(cr - want_cr) > 0.51) {
          ADD_FAILURE() << "chroma at " << x << "," << y << ": " << cb << "," << cr << " for "
                        << want_cb << "," << want_cr;
          ++wrong;
        }
      }
    }
  }
}

// The conversion straight from the screen's colours makes each different row and run of
// columns once and copies the rest: the same bytes as the whole enlargement converted pixel by
// pixel, at sizes whose columns repeat a whole number of times (even and odd, so that chroma
// samples straddle two screen pixels), mix two screen pixels, or whose rows do.
TEST(VideoPicture, FourTwoZeroFromTheScreenIsThatOfTheWholeEnlargement) {
  const Frame frame = patterned_frame();
  for (const auto& [width, height] : {std::pair{1600, 1200},
                                      {320, 200},
                                      {960, 600},
                                      {960, 700},
                                      {3840, 2880},
                                      {800, 600},
                                      {1000, 750},
                                      {962, 604},
                                      {4096, 3072},
                                      {2, 2}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    VideoPicture picture(width, height, AV_PIX_FMT_YUV420P);
    FramePtr fast = make_frame(width, height, AV_PIX_FMT_YUV420P);
    picture.convert(frame, *fast);
    const std::vector<std::uint32_t> rgb = enlargement(frame, width, height);
    FramePtr whole = make_frame(width, height, AV_PIX_FMT_YUV420P);
    picture_to_yuv420(rgb.data(), width, height, *whole);
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? height : height / 2;
      // Only the bytes that hold samples are compared, as the padding up to linesize is not part
      // of the picture and may differ between the two frames.
      const auto bytes = static_cast<std::size_t>(plane == 0 ? width : width / 2);
      for (int y = 0; y < rows; ++y) {
        ASSERT_EQ(std::memcmp(fast->data[plane] + y * fast->linesize[plane],
                              whole->data[plane] + y * whole->linesize[plane], bytes),
                  0)
            << "plane " << plane << " row " << y;
      }
    }
  }
}

TEST(VideoPicture, RgbIsThePictureItselfBlueFirst) {
  const Frame frame = patterned_frame();
  for (const auto& [width, height] : {std::pair{1600, 1200}, {1000, 750}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    VideoPicture picture(width, height, AV_PIX_FMT_BGR0);
    FramePtr out = make_frame(width, height, AV_PIX_FMT_BGR0);
    picture.convert(frame, *out);
    const std::vector<std::uint32_t> rgb = enlargement(frame, width, height);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = out->data[0] + y * out->linesize[0];
      for (int x = 0; x < width; ++x) {
        const std::uint32_t c = rgb[static_cast<std::size_t>(y) * width + x];
        // BGR0 stores blue, green, red and an unused byte. Putting the colour together byte by
        // byte makes the check independent of the machine's byte order; the unused byte is left
        // out, and the mask drops the top byte of the expected colour to match.
        const std::uint32_t got =
            std::uint32_t{row[4 * x + 2]} << 16 | std::uint32_t{row[4 * x + 1]} << 8 | row[4 * x];
        ASSERT_EQ(got, c & 0xFFFFFF) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace vortex::exporting
