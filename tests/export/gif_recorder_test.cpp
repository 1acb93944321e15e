/*
 * Checks GIF recordings by reading the finished file back with giflib, after testing the
 * arithmetic behind them: ticks to hundredths, and the box around changed pixels. In the recording
 * tests a listener passes the host's ticks and screens to the recorder, and finish supplies the
 * end time and last screen. The recorder lives in an inner block, so it is destroyed before the
 * file is looked at.
 */
#include "export/gif_recorder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "export/export_error.h"
#include "export_fixture.h"

namespace vortex::exporting {
namespace {

using testing::StartUpRun;

// Rounding the total rather than each tick keeps errors from adding up: 73 ticks give 401, where
// 73 steps of 5 would give 365. A frame's length is the difference of two such values, so one tick
// lasts 5 (406 - 401) or 6 (11 - 5).
TEST(Centiseconds, FollowTheTickClockRoundedToNearest) {
  const struct {
    std::uint64_t t, cs;
  } cases[] = {{0, 0}, {1, 5}, {2, 11}, {73, 401}, {74, 406}, {1821, 10002}};
  for (const auto& c : cases) EXPECT_EQ(centiseconds_at(c.t), c.cs) << c.t;
}

TEST(ChangedBox, HoldsEveryDifferingPixelAndNoMore) {
  std::array<std::uint8_t, gfx::kPixelCount> a{}, b{};
  EXPECT_TRUE(changed_box(a, b).empty());
  // The index is y * 320 + x, so these are (10, 5) and (3, 7). Right and bottom lie one past the
  // last changed pixel: 10 + 1 and 7 + 1.
  b[5 * 320 + 10] = 1;
  b[7 * 320 + 3] = 2;
  const PixelBox box = changed_box(a, b);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.right, 11);
  EXPECT_EQ(box.bottom, 8);
  b[199 * 320 + 319] = 3;
  const PixelBox corner = changed_box(a, b);
  EXPECT_EQ(corner.right, 320);
  EXPECT_EQ(corner.bottom, 200);
}

// The frames of a GIF file as giflib reads them back.
struct GifFile {
  explicit GifFile(const std::string& path) {
    int error = 0;
    gif = DGifOpenFileName(path.c_str(), &error);
    // A file that opens but does not decode is closed here and gif set to null, so one null check
    // covers both failures and the destructor does not close it twice.
    if (gif != nullptr && DGifSlurp(gif) != GIF_OK) {
      DGifCloseFile(gif, &error);
      gif = nullptr;
    }
  }
  ~GifFile() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
  int delay(int frame) const {
    // Zeroed so that a frame without a graphics control block reads as delay 0.
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, frame, &control);
    return control.DelayTime;
  }
  // The colour of the frame's pixel at (x, y) of the frame's own rectangle.
  std::array<int, 3> colour(int frame, int x, int y) const {
    const SavedImage& image = gif->SavedImages[frame];
    // A frame's own colour map takes precedence over the one shared by the file.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    const int index = image.RasterBits[y * image.ImageDesc.Width + x];
    const GifColorType c = map->Colors[index];
    return {c.Red, c.Green, c.Blue};
  }
  GifFileType* gif = nullptr;
};

TEST_F(StartUpRun, TheOpeningIsAGreyFrameOf401CsThenTheClearedScreen) {
  const std::string file = in_dir("run.gif");
  {
    GifRecorder gif(file);
    host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) { gif.on_tick(t, s); });
    run_start_up_and_end();
    gif.finish(host.tick_count(), screen);
  }
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  const GifFile read(file);
  ASSERT_NE(read.gif, nullptr);
  EXPECT_EQ(read.gif->SWidth, 320);
  EXPECT_EQ(read.gif->SHeight, 200);
  ASSERT_EQ(read.gif->ImageCount, 2);
  // Ticks 0 to 73 in grey, then the end shown for one tick (cs(74) - cs(73)).
  EXPECT_EQ(read.delay(0), 401);
  EXPECT_EQ(read.colour(0, 0, 0), (std::array<int, 3>{170, 170, 170}));
  EXPECT_EQ(read.colour(0, 319, 199), (std::array<int, 3>{170, 170, 170}));
  EXPECT_EQ(read.delay(1), 5);
  EXPECT_EQ(read.gif->SavedImages[1].ImageDesc.Width, 320) << "a new palette is a whole frame";
  EXPECT_EQ(read.colour(1, 0, 0), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(StartUpRun, AFrameOfAFewChangedPixelsCoversOnlyTheirBox) {
  const std::string file = in_dir("dots.gif");
  {
    GifRecorder gif(file);
    host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) { gif.on_tick(t, s); });
    demo::start_up(d);
    d.wait_next_tick();  // the cleared screen stands for tick 73
    // (10, 20) and (12, 21) span 12 - 10 + 1 = 3 columns and 2 rows.
    d.set_pixel(10, 20, 255);
    d.set_pixel(12, 21, 255);
    d.wait_next_tick();
    gif.finish(host.tick_count(), screen);
  }
  const GifFile read(file);
  ASSERT_NE(read.gif, nullptr);
  ASSERT_EQ(read.gif->ImageCount, 3);
  const GifImageDesc& dots = read.gif->SavedImages[2].ImageDesc;
  EXPECT_EQ(dots.Left, 10);
  EXPECT_EQ(dots.Top, 20);
  EXPECT_EQ(dots.Width, 3);
  EXPECT_EQ(dots.Height, 2);
  // (0, 0) is the box's corner, screen pixel (10, 20). The six-bit 31 becomes 31 * 255 / 63 = 125.
  EXPECT_EQ(read.colour(2, 0, 0), (std::array<int, 3>{125, 255, 255}));  // entry 255: 31,63,63
  EXPECT_EQ(read.delay(1), 5) << "the cleared screen stood for tick 73";
}

TEST_F(StartUpRun, AnUnfinishedRecordingLeavesNoFile) {
  const std::string file = in_dir("cut.gif");
  {
    GifRecorder gif(file);
    host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) { gif.on_tick(t, s); });
    // No finish follows, so the recorder's destructor has to drop the recording.
    demo::start_up(d);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST_F(StartUpRun, AnUnwritablePlaceIsAnExportError) {
  EXPECT_THROW(GifRecorder(in_dir("missing/run.gif")), ExportError);
}

}  // namespace
}  // namespace vortex::exporting
