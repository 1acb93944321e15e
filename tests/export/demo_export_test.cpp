// The first 300 ticks of the real demo (the grey opening, the palette ramp and most of the
// spiral) exported, checked against the headless screen at chosen ticks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "demo_run_fixture.h"
#include "export/frames_exporter.h"
#include "export/gif_exporter.h"
#include "export/png_reader.h"
#include "gif_reader.h"
#include "scripted_run.h"

namespace vortex::exporting {
namespace {

using testing::displayed;
using testing::GifMovie;
using testing::Rgb;
namespace fs = std::filesystem;

constexpr std::uint64_t kStopTick = 300;
// Listener ticks to compare: during the grey hold, the last grey tick, the first ticks of the
// ramp and the spiral, and further into the spiral.
const std::vector<std::uint64_t> kCheckedTicks = {1, 40, 73, 74, 75, 76, 120, 200, 299, 300};

class DemoExport : public ::testing::Test {
 protected:
  // Plays the demo once, up to kStopTick, into both exports, keeping the listener's screens at
  // the checked ticks.
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("vortex-demo-export-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GifExporter gif(gif_path());
    FramesExporter frames(frames_dir());
    testing::PlayedRun played;
    testing::play_demo_into(played, {&gif, &frames}, [](std::uint64_t t, const gfx::Screen& shown) {
      if (std::count(kCheckedTicks.begin(), kCheckedTicks.end(), t) != 0) seen[t] = shown;
      if (t == kStopTick) throw testing::StopRun{};
    });
    error = played.error;
    exported = error.empty() && played.end_tick == kStopTick;
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }
  void SetUp() override { ASSERT_TRUE(exported) << error; }

  static std::vector<std::string> entries(const fs::path& of) {
    return testing::directory_entries(of);
  }
  static std::string gif_path() { return (dir / "demo.gif").string(); }
  static fs::path frames_dir() { return dir / "frames"; }

  static inline fs::path dir;
  static inline std::map<std::uint64_t, gfx::Screen> seen;
  static inline bool exported = false;
  static inline std::string error;
};

TEST_F(DemoExport, TheGifShowsTheHeadlessScreenTickForTick) {
  GifMovie movie;
  std::string error;
  ASSERT_TRUE(read_gif(gif_path(), movie, &error)) << error;
  for (const auto& [t, screen] : seen) {
    // Seen as the counter reaches t: on display from tick t - 1 to t.
    const double middle = (static_cast<double>(t) - 0.5) * 65536.0 / 1193182.0 * 100.0;
    const testing::GifImage* image = movie.shown_at(middle);
    ASSERT_NE(image, nullptr) << t;
    EXPECT_TRUE(image->canvas == displayed(screen)) << "tick " << t;
  }
  EXPECT_EQ(movie.total_delay(), std::llround(kStopTick * 65536.0 / 1193182.0 * 100.0));
  EXPECT_FALSE(movie.images[1].local_table) << "the ramp is the global table";
  EXPECT_EQ(std::count(movie.global_table.begin(), movie.global_table.end(), Rgb{125, 255, 255}), 1)
      << "the ramp's entry 255, (31, 63, 63), once";
}

TEST_F(DemoExport, TheOpeningIsOneGreyFrameOfSeventyThreeTicks) {
  const std::vector<std::string> names = entries(frames_dir());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[1], "tick-000000.png");
  EXPECT_EQ(names[2], "tick-000073.png") << "the hold ends at the first tick of 4 s or more";
}

TEST_F(DemoExport, EachPictureIsTheHeadlessScreenFromItsTickOn) {
  std::vector<std::uint64_t> starts;
  for (const std::string& name : entries(frames_dir())) {
    if (name.rfind("tick-", 0) == 0) starts.push_back(std::stoull(name.substr(5, 6)));
  }
  for (const auto& [t, screen] : seen) {
    // The picture on display from tick t - 1: the last one starting at or before it.
    const auto after = std::upper_bound(starts.begin(), starts.end(), t - 1);
    ASSERT_NE(after, starts.begin());
    testing_png::PngImage image;
    ASSERT_TRUE(read_png((frames_dir() / frame_file_name(*(after - 1))).string(), image));
    const std::vector<Rgb> expected = displayed(screen);
    int wrong = 0;
    for (int i = 0; i < 320 * 200; ++i) wrong += image.at(i % 320, i / 320) != expected[i];
    EXPECT_EQ(wrong, 0) << "tick " << t << ", " << frame_file_name(*(after - 1));
  }
}

}  // namespace
}  // namespace vortex::exporting
