// Exports of a stretch of the run: the GIF, the frames and the video hold exactly the whole
// run's frames from the picture on display during the stretch's first tick to its end, the
// first at time 0.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/sequence.h"
#include "demo_run_fixture.h"
#include "export/export_span.h"
#include "export/frames_exporter.h"
#include "export/gif_exporter.h"
#include "export/video_exporter.h"
#include "gif_reader.h"
#include "png_reader.h"
#include "scripted_run.h"
#include "services/moment.h"
#include "services/ticks.h"
#include "video_reader.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;

// The length is narrowed to zlib's uInt. The tests here pass at most a few hundred kilobytes, one
// screen's data at a time.
std::uint32_t crc_of(const void* data, std::size_t size) {
  return static_cast<std::uint32_t>(
      crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// What the display shows during one tick of the whole run.
struct Shown {
  std::uint32_t raw = 0;     // of the pixels and the palette: a new frame when it changes
  std::uint32_t colour = 0;  // of the colours shown, row by row, 3 bytes a pixel
};

// A frame of the stretch as the exports must hold it: ticks counted from the stretch's start.
struct Expected {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t colour = 0;
};

struct Stretch {
  const char* name;
  // Half-open, as the loops below use it: start is the first tick of the stretch and end the first
  // tick after it, so it lasts end - start ticks.
  TickSpan span;
};

// The face scene, and a stretch from one moment to another.
const Stretch kStretches[] = {
    {"face to sweeps", {demo::kSceneStartTicks[3], demo::kSceneStartTicks[4]}},
    {"0:30.5 to 0:41.2", {*services::parse_moment("0:30.5"), *services::parse_moment("0:41.2")}},
};

// The demo is played once for the whole suite, feeding the three exports of each stretch side by
// side. The same playback records what was on display, and the tests then only read the finished
// files and compare them with that record, so they can run in any order.
class StretchExports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("vortex-stretch-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::vector<std::unique_ptr<Export>> exports;
    std::vector<Export*> given;
    for (std::size_t s = 0; s < std::size(kStretches); ++s) {
      const fs::path into = dir / std::to_string(s);
      fs::create_directories(into);
      const TickSpan span = kStretches[s].span;
      exports.push_back(std::make_unique<SpanExport>(
          std::make_unique<GifExporter>((into / "run.gif").string()), span));
      exports.push_back(std::make_unique<SpanExport>(
          std::make_unique<FramesExporter>((into / "frames").string()), span));
      exports.push_back(std::make_unique<SpanExport>(
          std::make_unique<VideoExporter>(
              (into / "run.mkv").string(),
              VideoSettings{VideoFormat::mkv, 320, 200, 0, false, false, {}}),
          span));
    }
    // The playback gets plain pointers; exports keeps ownership and must outlive the call below.
    for (const auto& e : exports) given.push_back(e.get());
    testing::PlayedRun played;
    testing::play_demo_into(played, given, [&](std::uint64_t t, const gfx::Screen& screen) {
      // The listener sees at t the picture on display during tick t - 1.
      std::vector<std::uint8_t> raw(screen.pixels.begin(), screen.pixels.end());
      // The palette counts as well as the pixels, so a palette change starts a new frame even when
      // no pixel index changes.
      for (const auto& entry : screen.palette.entries)
        raw.insert(raw.end(), entry.begin(), entry.end());
      const std::vector<testing::Rgb> colours = testing::displayed(screen);
      // Appending puts the picture seen at t into shown[t - 1]. That holds only while the listener
      // is called for every tick in order, beginning at t = 1; a skipped call would shift all
      // later entries.
      shown.push_back({crc_of(raw.data(), raw.size()), crc_of(colours.data(), colours.size() * 3)});
      for (const Stretch& s : kStretches) {
        // Whole screens are kept just for ticks inside a stretch, for the video test, which
        // compares pixels; elsewhere the checksums are enough.
        if (t - 1 >= s.span.start && t - 1 < s.span.end) screens[t - 1] = screen;
      }
    });
    // Kept for SetUp, whose assertion stops each test before it reads files that a failed playback
    // may not have completed.
    error = played.error;
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }
  void SetUp() override { ASSERT_EQ(error, ""); }

  // The whole run's frames within the stretch.
  static std::vector<Expected> expected(const TickSpan& span) {
    std::vector<Expected> frames;
    for (std::uint64_t t = span.start; t < span.end; ++t) {
      // The first tick opens a frame even if its picture was already up before the stretch.
      // Testing it first also keeps shown[t - 1] from being read at tick 0.
      if (t == span.start || shown[t].raw != shown[t - 1].raw) {
        if (!frames.empty()) frames.back().end = t - span.start;
        frames.push_back({t - span.start, 0, shown[t].colour});
      }
    }
    frames.back().end = span.end - span.start;
    return frames;
  }

  static inline fs::path dir;
  static inline std::vector<Shown> shown;  // shown[t]: during tick t
  static inline std::map<std::uint64_t, gfx::Screen> screens;
  static inline std::string error;
};

TEST_F(StretchExports, TheGifHoldsTheRunsFramesOfTheStretch) {
  for (std::size_t s = 0; s < std::size(kStretches); ++s) {
    SCOPED_TRACE(kStretches[s].name);
    const std::vector<Expected> frames = expected(kStretches[s].span);
    testing::GifMovie movie;
    std::string read_error;
    std::vector<std::uint32_t> pictures;
    ASSERT_TRUE(testing::read_gif(
        (dir / std::to_string(s) / "run.gif").string(), movie, &read_error,
        [&](const testing::GifImage& image) {
          // The checksum covers the whole canvas, three bytes a pixel, to match the colour
          // checksum of the full screen.
          pictures.push_back(crc_of(image.canvas.data(), image.canvas.size() * 3));
        }))
        << read_error;
    ASSERT_EQ(pictures.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
      EXPECT_EQ(pictures[k], frames[k].colour) << "frame " << k;
      // Each start is converted from its tick count as a whole, so rounding to centiseconds may
      // not build up from frame to frame.
      EXPECT_EQ(movie.images[k].start,
                static_cast<long long>(services::tick_centiseconds(frames[k].start)))
          << "frame " << k;
    }
    EXPECT_EQ(movie.total_delay(), static_cast<long long>(services::tick_centiseconds(
                                       kStretches[s].span.end - kStretches[s].span.start)));
  }
}

TEST_F(StretchExports, TheFramesAreTheRunsFramesOfTheStretchNamedFromItsStart) {
  for (std::size_t s = 0; s < std::size(kStretches); ++s) {
    SCOPED_TRACE(kStretches[s].name);
    const std::vector<Expected> frames = expected(kStretches[s].span);
    const fs::path set = dir / std::to_string(s) / "frames";
    std::ifstream list(set / "frames.txt");
    std::vector<std::string> names;
    std::vector<std::string> durations;
    for (std::string line; std::getline(list, line);) {
      // Drops the six characters before the name and the closing quote: "file 'a.png'" has 12
      // characters, and substr(6, 5) leaves a.png.
      if (line.rfind("file '", 0) == 0) names.push_back(line.substr(6, line.size() - 7));
      if (line.rfind("duration ", 0) == 0) durations.push_back(line.substr(9));
    }
    ASSERT_EQ(names.size(), frames.size());
    ASSERT_EQ(durations.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
      EXPECT_EQ(names[k], frame_file_name(frames[k].start));
      // The difference of two converted times, not the conversion of a difference: the durations
      // then add up to exactly the converted length of the stretch.
      EXPECT_EQ(durations[k], seconds_text(services::tick_microseconds(frames[k].end) -
                                           services::tick_microseconds(frames[k].start)));
      vortex::testing_png::PngImage picture;
      ASSERT_TRUE(vortex::testing_png::read_png((set / names[k]).string(), picture)) << names[k];
      EXPECT_EQ(crc_of(picture.rgb.data(), picture.rgb.size()), frames[k].colour) << names[k];
    }
  }
}

TEST_F(StretchExports, TheVideoHasAFrameForEachTickOfTheStretch) {
  for (std::size_t s = 0; s < std::size(kStretches); ++s) {
    SCOPED_TRACE(kStretches[s].name);
    const TickSpan span = kStretches[s].span;
    testing::VideoInfo info;
    std::string read_error;
    std::vector<std::int64_t> pts;
    std::size_t wrong = 0;
    ASSERT_TRUE(testing::read_video(
        (dir / std::to_string(s) / "run.mkv").string(), info, &read_error,
        [&](const testing::VideoFrame& f) {
          // pts.size() is this frame's index only until the push_back below, so the tick must be
          // worked out first.
          const std::uint64_t tick = span.start + pts.size();
          pts.push_back(f.pts);
          // Mismatches are counted rather than reported one by one. A surplus frame may find no
          // stored screen, and the map then supplies a new one; the count check after reading
          // catches that case.
          wrong += f.pixels != testing::expected_picture(screens[tick], 320, 200);
        }))
        << read_error;
    ASSERT_EQ(pts.size(), span.end - span.start);
    EXPECT_EQ(wrong, 0u) << "lossless: every frame the picture on display during its tick";
    for (std::size_t k = 0; k < pts.size(); ++k) {
      // Times are in milliseconds, about 54.925 a tick, each rounded from the start of the
      // stretch: frame 1 is at 55 and frame 10 at 549, where adding up rounded steps would give
      // 550.
      EXPECT_EQ(pts[k], std::llround(static_cast<double>(k) * 65536.0 / 1193.182)) << k;
    }
    // AV_TIME_BASE is FFmpeg's units per second, so the division gives seconds; the tolerance is
    // one millisecond.
    EXPECT_NEAR(static_cast<double>(info.container_duration) / AV_TIME_BASE,
                services::tick_seconds(span.end - span.start), 0.001);
  }
}

}  // namespace
}  // namespace vortex::exporting
