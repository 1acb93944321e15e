/*
 * Checks how dumped frames are named, then dumps a whole start-up run through the host's tick
 * listener and closes it with finish, which adds the final screen as frame_end.png.
 */
#include "export/frame_dump.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "export_fixture.h"
#include "png_reader.h"

namespace vortex::exporting {
namespace {

using testing::StartUpRun;

TEST(FrameFile, IsNumberedBySixDigitTick) {
  EXPECT_EQ(frame_file("out", 1), "out/frame_000001.png");
  EXPECT_EQ(frame_file("out", 2110), "out/frame_002110.png");
}

TEST_F(StartUpRun, OneFramePerTickAndOneAtTheEndInADirectoryItCreates) {
  const std::string frames = in_dir("frames/run");
  FrameDump dump(frames);
  EXPECT_TRUE(std::filesystem::is_directory(frames));
  // The listener holds dump by reference, so no tick may arrive once this test body has ended.
  host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) { dump.on_tick(t, s); });
  run_start_up_and_end();
  dump.finish(screen);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(frames)) ++files;
  // 73 tick files plus frame_end.png; with file 73 present and 74 absent, the closing screen takes
  // no tick number.
  EXPECT_EQ(files, 73u + 1u);
  EXPECT_TRUE(std::filesystem::exists(frame_file(frames, 73)));
  EXPECT_FALSE(std::filesystem::exists(frame_file(frames, 74)));
  testing_png::PngImage last_grey, end;
  ASSERT_TRUE(testing_png::read_png(frame_file(frames, 73), last_grey));
  ASSERT_TRUE(testing_png::read_png(frames + "/frame_end.png", end));
  EXPECT_EQ(last_grey.at(319, 199), (std::array<std::uint8_t, 3>{170, 170, 170}));
  EXPECT_EQ(end.at(319, 199), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace vortex::exporting
