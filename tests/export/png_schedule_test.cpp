/*
 * Checks that a list of tick and file pairs yields the picture on display at each tick, first in
 * process and then through the whole program. In the fixture tests the host's tick listener feeds
 * the schedule while the start-up runs, and finish() then writes the requests the run never
 * reached from the final screen. The last test spawns the program and uses its frames export as
 * the reference for its single pictures.
 */
#include "export/png_schedule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/child_process.h"
#include "app/scratch_directory.h"
#include "export_fixture.h"
#include "png_reader.h"
#include "services/output_error.h"

namespace vortex::exporting {
namespace {

using testing::StartUpRun;
using testing_png::PngImage;
using testing_png::read_png;

// Every pixel of the picture has this colour.
void expect_uniform(const std::string& file, std::array<std::uint8_t, 3> rgb) {
  // A failed ASSERT returns from this helper only, so the calling test goes on to its next file.
  // The size is checked first, which keeps the loop's coordinates inside the picture.
  PngImage image;
  ASSERT_TRUE(read_png(file, image)) << file;
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(image.at(x, y), rgb) << file << " " << x << "," << y;
  }
}

constexpr std::array<std::uint8_t, 3> kGrey = {170, 170, 170};  // 42 * 255 / 63
constexpr std::array<std::uint8_t, 3> kBlack = {0, 0, 0};

TEST_F(StartUpRun, PicturesShowThePictureOnDisplayDuringTheirTickOrTheLastAtTheEnd) {
  // The grey screen is on display during ticks 0 to 72; the run ends as the counter reaches 73,
  // so tick 73's picture is the one the end leaves, and so is any later one's.
  PngSchedule schedule({{1000, in_dir("late.png")},
                        {72, in_dir("last_grey.png")},
                        {0, in_dir("first.png")},
                        {73, in_dir("end.png")},
                        {40, in_dir("middle.png")}});
  // The listener holds the schedule by reference, so no tick may pass once the test body has
  // ended.
  host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) { schedule.on_tick(t, s); });
  run_start_up_and_end();
  // Ticks 0, 40 and 72 are written during the run although the list is unordered; 73 and 1000 wait
  // for finish().
  EXPECT_EQ(schedule.written(), 3u);
  EXPECT_TRUE(std::filesystem::exists(in_dir("last_grey.png")));
  EXPECT_FALSE(std::filesystem::exists(in_dir("end.png")));
  EXPECT_FALSE(std::filesystem::exists(in_dir("late.png")));
  schedule.finish(host.tick_count(), screen);
  EXPECT_EQ(schedule.written(), 5u);
  expect_uniform(in_dir("first.png"), kGrey);
  expect_uniform(in_dir("middle.png"), kGrey);
  expect_uniform(in_dir("last_grey.png"), kGrey);
  expect_uniform(in_dir("end.png"), kBlack);  // cleared, shown through the ramp
  expect_uniform(in_dir("late.png"), kBlack);
  PngImage image;
  ASSERT_TRUE(read_png(in_dir("first.png"), image));
  EXPECT_TRUE(image.has_phys) << "the 5:6 pixel shape is recorded";
}

TEST_F(StartUpRun, AFileThatCannotBeWrittenIsAnOutputErrorAndLeavesNothing) {
  // A directory under the target's name blocks the write even for root, which permission bits
  // would not.
  std::filesystem::create_directories(in_dir("taken.png"));
  PngSchedule schedule({{5, in_dir("taken.png")}});
  host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) { schedule.on_tick(t, s); });
  // The error starts inside the tick listener and has to pass up through the host and start_up.
  EXPECT_THROW(demo::start_up(d), services::OutputError);
  EXPECT_EQ(host.tick_count(), 6u) << "tick 5's picture is taken as the counter leaves it";
  std::size_t entries = 0;
  // The iterator does not descend, so a leftover temporary beside the directory would raise the
  // count to 2.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u) << "only the directory in the way";
}

// The picture --png-at T takes is the frames export's picture on display during T, byte for
// byte: the frame whose tick is the last at or before T.
TEST(PngAt, TakesThePictureOnDisplayDuringItsTickAsTheFramesExportNamesIt) {
  const app::testing::ScratchDirectory dir("vortex_png_at_frames");
  const std::filesystem::path frames = dir.path() / "frames";
  const std::uint64_t ticks[] = {0, 72, 73, 74, 771, 1886};
  app::testing::ChildSetup setup;
  setup.args = {"--frames", frames.string()};
  for (const std::uint64_t t : ticks) {
    setup.args.insert(setup.args.end(),
                      {"--png-at", std::to_string(t), dir.file(std::to_string(t))});
  }
  setup.out = dir.file("out");
  setup.err = dir.file("err");
  ASSERT_EQ(app::testing::exit_status(app::testing::spawn(setup)), 0)
      << app::testing::slurp(setup.err);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) {
    names.insert(entry.path().filename().string());
  }
  for (const std::uint64_t t : ticks) {
    char name[32];
    // Zero padding to six digits makes the set's text order match tick order.
    std::snprintf(name, sizeof name, "tick-%06llu.png", static_cast<unsigned long long>(t));
    // The first name after the tick's own, stepped back once, is an exact match or else the
    // nearest earlier frame: with frames 0 and 73, tick 72 gives 0 and tick 73 gives 73.
    auto shown = names.upper_bound(name);
    ASSERT_NE(shown, names.begin());
    --shown;
    EXPECT_EQ(app::testing::slurp(dir.file(std::to_string(t))),
              app::testing::slurp(frames / *shown))
        << "tick " << t << " against " << *shown;
  }
}

}  // namespace
}  // namespace vortex::exporting
