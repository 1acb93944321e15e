/*
 * Drives the GIF exporter with scripted runs and compares what a reader gets back from the file
 * with the screens that went in. The order is open, on_tick with rising tick numbers, finish with
 * the end tick, then commit; play takes an opened exporter through to the finished file. A run's
 * shown[s] is the screen that stood during tick s and is handed over at tick s + 1. Failures after
 * opening come as exceptions, which failure_of turns into text, empty when nothing was thrown. The
 * later tests look at what stays in the directory when an export is abandoned or fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/scratch_directory.h"
#include "export/gif_colours.h"
#include "export/gif_exporter.h"
#include "file_size_limit.h"
#include "gif_reader.h"
#include "scripted_run.h"

namespace vortex::exporting {
namespace {

using testing::displayed;
using testing::ExportDirTest;
using testing::failure_of;
using testing::GifMovie;
using testing::open_export;
using testing::opening_like_run;
using testing::play;
using testing::read_gif;
using testing::ScriptedRun;
namespace fs = std::filesystem;

// Hundredths from the start of the run to tick t (which may be fractional).
double exact_centiseconds(double t) {
  // One tick is about 5.4925 hundredths, so tick 3 starts at 16.48 and tick 12 at 65.91. The
  // result is left unrounded so that tests can measure how far the file's whole hundredths lie
  // from it.
  return t * 65536.0 / 1193182.0 * 100.0;
}

class GifExport : public ExportDirTest {
 protected:
  // Exports the run to dir/run.gif and reads it back.
  GifMovie export_and_read(const ScriptedRun& run) {
    GifExporter gif(path());
    std::string error;
    // The ASSERT macros of gtest need a void function, so a failed step is only recorded here and
    // a movie that may be empty goes back. Callers check pointers and sizes before they index.
    EXPECT_TRUE(open_export(gif, &error)) << error;
    EXPECT_TRUE(play(run, gif, &error)) << error;
    GifMovie movie;
    // The exporter still exists at this point: the file must be in place once play returns, not
    // when the destructor runs.
    EXPECT_TRUE(read_gif(path(), movie, &error)) << error;
    return movie;
  }
  std::string path() const { return (dir / "run.gif").string(); }
};

TEST_F(GifExport, ShowsDuringEachTickTheScreenOfThatTick) {
  const ScriptedRun run = opening_like_run();
  const GifMovie movie = export_and_read(run);
  EXPECT_EQ(movie.width, 320);
  EXPECT_EQ(movie.height, 200);
  for (std::size_t s = 0; s < run.shown.size(); ++s) {
    // The middle of a tick is about 2.7 hundredths from either end, so a start rounded by up to
    // half a hundredth cannot bring up a neighbour's image.
    const testing::GifImage* image = movie.shown_at(exact_centiseconds(s + 0.5));
    ASSERT_NE(image, nullptr) << "tick " << s;
    EXPECT_TRUE(image->canvas == displayed(run.shown[s])) << "tick " << s;
  }
  // The run ends at tick 12, 65.91 hundredths, hence 66. Delays of 5 for each tick would add up to
  // only 60.
  EXPECT_EQ(movie.total_delay(), std::llround(exact_centiseconds(12)));
  EXPECT_EQ(movie.total_delay(), 66);
}

TEST_F(GifExport, WritesOneImagePerChangeStartingWithinHalfAHundredthOfItsTick) {
  const GifMovie movie = export_and_read(opening_like_run());
  const std::vector<std::uint64_t> starts = {0, 3, 4, 6, 9, 10};
  ASSERT_EQ(movie.images.size(), starts.size()) << "ticks without change add no image";
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // Starts are measured from the beginning of the run, so rounding errors must not build up:
    // tick 10 is at 54.93 and its image has to start at 55.
    EXPECT_LE(std::fabs(static_cast<double>(movie.images[k].start) -
                        exact_centiseconds(static_cast<double>(starts[k]))),
              0.5)
        << "image " << k;
    // Later images may cover only a small box, so the earlier picture has to stay underneath.
    EXPECT_EQ(movie.images[k].disposal, DISPOSE_DO_NOT) << "image " << k;
  }
  const auto rect = [&](std::size_t k) {
    const testing::GifImage& image = movie.images[k];
    return Rect{image.left, image.top, image.width, image.height};
  };
  EXPECT_EQ(rect(0), kWholeScreen);
  EXPECT_EQ(rect(1), kWholeScreen) << "the palette changed";
  // Columns 100 to 102 and rows 50 to 51: with the palette unchanged, an image holds just the box
  // that differs.
  EXPECT_EQ(rect(3), (Rect{100, 50, 3, 2}));
  EXPECT_EQ(rect(4), (Rect{319, 199, 1, 1}));
  EXPECT_EQ(rect(5), (Rect{0, 0, 1, 1}));
}

TEST_F(GifExport, AnotherSizeShowsEachOutputPixelsNearestScreenPixel) {
  const ScriptedRun run = opening_like_run();
  for (const auto& [width, height] :
       {std::pair{640, 480}, std::pair{1000, 750}, std::pair{160, 100}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    GifExporter gif(path(), width, height);
    std::string error;
    ASSERT_TRUE(testing::open_export(gif, &error)) << error;
    ASSERT_TRUE(play(run, gif, &error)) << error;
    GifMovie movie;
    ASSERT_TRUE(read_gif(path(), movie, &error)) << error;
    EXPECT_EQ(movie.width, width);
    EXPECT_EQ(movie.height, height);
    // Scaling repeats or drops whole pixels, so the table is as large as at 320 by 200.
    EXPECT_EQ(movie.global_table.size(), 128u) << "the palette's colours, no blends";
    const std::vector<std::uint64_t> starts = {0, 3, 4, 6, 9, 10};
    ASSERT_EQ(movie.images.size(), starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::vector<testing::Rgb> screen = displayed(run.shown[starts[k]]);
      // Counted per frame, so a wrong scale gives one failure and not one for each pixel.
      int wrong = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // The centre of output pixel (x, y) falls on screen pixel (sx, sy).
          const int sx = (2 * x + 1) * 320 / (2 * width);
          // Doubling keeps the half pixel of the centre in integers. At height 750, row 3 gives 7
          // * 200 / 1500 = 0 and row 4 gives 9 * 200 / 1500 = 1; at height 100, row 0 already
          // falls on screen row 1.
          const int sy = (2 * y + 1) * 200 / (2 * height);
          wrong += movie.images[k].canvas[static_cast<std::size_t>(y) * width + x] !=
                   screen[static_cast<std::size_t>(sy) * 320 + sx];
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << k;
    }
  }
}

TEST_F(GifExport, LoopsAndTakesThePaletteOfMostFramesAsItsGlobalTable) {
  const ScriptedRun run = opening_like_run();
  const GifMovie movie = export_and_read(run);
  EXPECT_EQ(movie.loop_extensions, 1);
  // In the loop extension a count of 0 means repeat without end.
  EXPECT_EQ(movie.loop_count, 0);
  // The ramp shows 64 colours (four indices each): the table holds each once, and a spare
  // entry for transparency, in 128 entries.
  const ColourTable ramp = colour_table(run.shown.back().palette.entries);
  std::set<std::array<std::uint8_t, 3>> ramp_colours;
  for (std::size_t i = 0; i < 256; ++i)
    ramp_colours.insert({ramp[i * 3], ramp[i * 3 + 1], ramp[i * 3 + 2]});
  ASSERT_EQ(ramp_colours.size(), 64u);
  // 64 colours and the spare entry make 65, and a GIF table's size is a power of two, so 128.
  ASSERT_EQ(movie.global_table.size(), 128u);
  std::set<std::array<std::uint8_t, 3>> table_colours(movie.global_table.begin(),
                                                      movie.global_table.end());
  for (const auto& colour : ramp_colours) EXPECT_EQ(table_colours.count(colour), 1u);
  ASSERT_EQ(movie.images.size(), 6u);
  EXPECT_TRUE(movie.images[0].local_table) << "the grey opening has a palette of its own";
  // Five of the six images use the global table, so only the opening has to carry its own.
  for (std::size_t k = 1; k < movie.images.size(); ++k) EXPECT_FALSE(movie.images[k].local_table);
}

TEST_F(GifExport, AFrameLongerThanOneImageCanWaitGoesOnInOnePixelImages) {
  ScriptedRun run;
  run.shown.resize(1);
  testing::put_pixel(run.shown[0], 3, 4, 5);
  run.shown[0].palette.entries[5] = {63, 0, 0};
  GifExporter gif(path());
  std::string error;
  ASSERT_TRUE(open_export(gif, &error)) << error;
  gif.on_tick(1, run.shown[0]);
  // The text is kept in error as well as compared, so that the assertion can print it. Both finish
  // and commit may throw, and either failure ends up here.
  ASSERT_EQ(error = failure_of([&] {
              gif.finish(20000, run.shown[0]);
              gif.commit();
            }),
            "")
      << error;
  GifMovie movie;
  ASSERT_TRUE(read_gif(path(), movie, &error)) << error;
  ASSERT_EQ(movie.images.size(), 2u);
  // A GIF delay is a 16-bit field, so 65535 is the longest a single image can wait.
  EXPECT_EQ(movie.images[0].delay, 65535);
  // 20000 ticks are 109851 hundredths, which leaves 44316 for the second image. It needs at least
  // one pixel to exist, and that pixel must not alter the picture.
  EXPECT_EQ(movie.images[1].delay, std::llround(exact_centiseconds(20000)) - 65535);
  EXPECT_EQ(movie.images[1].width * movie.images[1].height, 1);
  EXPECT_TRUE(movie.images[1].canvas == displayed(run.shown[0]));
}

TEST_F(GifExport, ARunWithoutTicksIsOneStillPicture) {
  gfx::Screen screen;
  testing::put_pixel(screen, 7, 7, 7);
  screen.palette.entries[7] = {10, 20, 30};
  GifExporter gif(path());
  std::string error;
  ASSERT_TRUE(open_export(gif, &error)) << error;
  ASSERT_EQ(error = failure_of([&] {
              // With no on_tick before it, the screen given to finish is the only source of the
              // picture.
              gif.finish(0, screen);
              gif.commit();
            }),
            "")
      << error;
  GifMovie movie;
  ASSERT_TRUE(read_gif(path(), movie, &error)) << error;
  ASSERT_EQ(movie.images.size(), 1u);
  EXPECT_EQ(movie.images[0].delay, 0);
  EXPECT_TRUE(movie.images[0].canvas == displayed(screen));
}

TEST_F(GifExport, NothingAppearsBeforeFinishAndNothingStaysWithoutIt) {
  const ScriptedRun run = opening_like_run();
  {
    GifExporter gif(path());
    std::string error;
    ASSERT_TRUE(open_export(gif, &error)) << error;
    for (std::size_t s = 0; s < run.shown.size(); ++s) gif.on_tick(s + 1, run.shown[s]);
    EXPECT_EQ(entries(dir), std::vector<std::string>{}) << "the scratch file is unlinked";
  }  // ended by a run-time error: never finished
  EXPECT_EQ(entries(dir), std::vector<std::string>{});

  // The abandoned export must not hinder a later one to the same path.
  export_and_read(run);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"run.gif"});
}

TEST_F(GifExport, TheFileIsTheSameWhateverTheNumberOfCodingThreads) {
  // The opening's frames, then noise with boxes moving over it, at two sizes: every way a
  // frame is coded.
  ScriptedRun run = opening_like_run();
  const ScriptedRun noise = testing::noise_run(2);
  gfx::Screen screen = noise.shown[1];
  // The boxes are 50 wide and move 10 columns a step, the last covering columns 230 to 279.
  // Colours depend only on x and y and old boxes stay, so each step after the first changes
  // nothing outside its 10 new columns.
  for (int s = 0; s < 24; ++s) {
    for (int y = 30; y < 90; ++y) {
      for (int x = 10 * s; x < 10 * s + 50; ++x)
        testing::put_pixel(screen, x, y, (x * y) % 7 ? 3 : 9);
    }
    run.shown.push_back(screen);
  }
  for (const auto& [width, height] : {std::pair{320, 200}, std::pair{500, 300}}) {
    std::vector<std::string> files;
    for (const unsigned threads : {0u, 1u, 3u, 8u}) {
      GifExporter gif(path(), width, height, threads);
      std::string error;
      ASSERT_TRUE(open_export(gif, &error)) << error;
      ASSERT_TRUE(play(run, gif, &error)) << error;
      // Read at once, since the next export replaces the file at the same path.
      files.push_back(app::testing::slurp(path()));
    }
    for (std::size_t k = 1; k < files.size(); ++k) {
      // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files.
      EXPECT_TRUE(files[k] == files[0]) << width << "x" << height << ", run " << k;
    }
  }
}

TEST_F(GifExport, AnUnwritablePathFailsAtOpenWithOneLine) {
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {(dir / "missing" / "run.gif").string(), "cannot write " +
                                                   (dir / "missing" / "run.gif").string() + ": '" +
                                                   (dir / "missing").string() + "' does not exist"},
      {dir.string(), "cannot write " + dir.string() + ": is a directory"},
  };
  for (const auto& c : cases) {
    GifExporter gif(c.path);
    std::string error;
    EXPECT_FALSE(open_export(gif, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(gif.ok());
    // The first error sticks: finish on an exporter that never opened throws the same line again.
    const std::string finish_error = failure_of([&] { gif.finish(1, gfx::Screen{}); });
    EXPECT_EQ(finish_error, c.error);
  }
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

TEST_F(GifExport, AFinalNameThatCannotBeReplacedFailsAndLeavesNoFile) {
  GifExporter gif(path());
  std::string error;
  ASSERT_TRUE(open_export(gif, &error)) << error;
  // Made after open has accepted the free name, so the failure can only come at the end. The
  // directory is not empty, so a rename cannot replace it.
  fs::create_directories(dir / "run.gif" / "in the way");
  EXPECT_FALSE(play(opening_like_run(), gif, &error));
  // A match at position 0 means the error starts with this text; the system's reason after it is
  // left open.
  EXPECT_EQ(error.rfind("cannot write " + path() + ": ", 0), 0u) << error;
  EXPECT_EQ(entries(dir), std::vector<std::string>{"run.gif"});
  EXPECT_TRUE(fs::is_directory(dir / "run.gif"));
}

TEST_F(GifExport, ADiskErrorDuringTheRunStopsTheExportAndLeavesNoFile) {
  const ScriptedRun run = testing::noise_run(20);
  // Two coding threads keep at most four frames in hand: the write that fails comes while
  // the run goes on.
  GifExporter gif(path(), 320, 200, 2);
  std::string error;
  {
    // The limit has to stay below what the run's 20 frames take up, or no write would fail.
    testing::FileSizeLimit limit(300 * 1000);
    ASSERT_TRUE(open_export(gif, &error)) << error;
    // Declared outside the lambda to keep its value after the throw, which skips the increment. A
    // failure that surfaced only in finish would leave s equal to the number of screens.
    std::size_t s = 0;
    const std::string tick_error = failure_of([&] {
      for (; s < run.shown.size(); ++s) gif.on_tick(s + 1, run.shown[s]);
    });
    EXPECT_LT(s, run.shown.size()) << "the tick whose write fails throws";
    EXPECT_FALSE(gif.ok());
    error = failure_of([&] { gif.finish(run.end_tick(), run.shown.back()); });
    EXPECT_EQ(tick_error, error);
  }
  EXPECT_EQ(error, "cannot write " + path() + ": File too large");
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace vortex::exporting
