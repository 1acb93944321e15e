// The whole demo exported once, every frame of each export checked against the frames the
// run shows (the frames export's pictures, as the frame recorder sees them).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/run.h"
#include "demo/sequence.h"
#include "export/frame_recorder.h"
#include "export/gif_exporter.h"
#include "gif_reader.h"
#include "platform/headless_host.h"
#include "scripted_run.h"
#include "services/ticks.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;
using testing::displayed;
using testing::GifMovie;
using testing::read_gif;
using testing::Rgb;

std::uint32_t colours_crc(const std::vector<Rgb>& colours) {
  return static_cast<std::uint32_t>(
      crc32(0L, colours[0].data(), static_cast<uInt>(colours.size() * 3)));
}

struct RunFrame {
  std::uint64_t tick = 0;  // shows from this tick on
  std::uint32_t crc = 0;   // of the colours it shows, row by row
};

class WholeRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("vortex-whole-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::HeadlessHost host;
    auto run = std::make_unique<demo::Run>(host);
    const gfx::Screen* screen = &run->screen;
    auto gif = std::make_unique<GifExporter>(gif_path());
    auto recorder = std::make_unique<FrameRecorder>();
    ASSERT_TRUE(testing::open_export(*gif, &error)) << error;
    const auto record = [&](std::uint64_t t, const gfx::Screen& shown) {
      const std::optional<FrameStart> start = recorder->observe(t, shown);
      if (start) frames.push_back({start->tick, colours_crc(displayed(shown))});
    };
    host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& shown) {
      gif->on_tick(t, shown);
      record(t, shown);
    });
    run->play({.on_scene = [&](int) { scene_starts.push_back(host.tick_count()); }});
    end_tick = host.tick_count();
    if (recorder->empty()) record(end_tick, *screen);
    error = testing::failure_of([&] {
      gif->finish(end_tick, *screen);
      gif->commit();
    });
    exported = error.empty();
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }
  void SetUp() override { ASSERT_TRUE(exported) << error; }

  static std::string gif_path() { return (dir / "demo.gif").string(); }

  static inline fs::path dir;
  static inline std::vector<RunFrame> frames;
  static inline std::vector<std::uint64_t> scene_starts;
  static inline std::uint64_t end_tick = 0;
  static inline bool exported = false;
  static inline std::string error;
};

TEST_F(WholeRun, LastsItsTicksAcrossEveryScene) {
  EXPECT_EQ(end_tick, 1887u);
  EXPECT_EQ(scene_starts.size(), 8u);
  EXPECT_EQ(frames.front().tick, 0u);
}

TEST_F(WholeRun, TheGifShowsEveryFrameForItsTicks) {
  GifMovie movie;
  std::string read_error;
  std::vector<std::uint32_t> shown;
  ASSERT_TRUE(read_gif(gif_path(), movie, &read_error, [&](const testing::GifImage& image) {
    shown.push_back(colours_crc(image.canvas));
  })) << read_error;
  ASSERT_EQ(shown.size(), frames.size()) << "one image per frame (no frame longer than 655 s)";
  for (std::size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(shown[k], frames[k].crc) << "frame " << k << " from tick " << frames[k].tick;
    EXPECT_EQ(movie.images[k].start,
              static_cast<long long>(services::tick_centiseconds(frames[k].tick)))
        << "frame " << k;
  }
  EXPECT_EQ(movie.total_delay(), static_cast<long long>(services::tick_centiseconds(end_tick)));
}

}  // namespace
}  // namespace vortex::exporting
