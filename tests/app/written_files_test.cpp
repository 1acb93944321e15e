// The lines that say what the exports made, once they are in place.
#include "app/written_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

namespace fs = std::filesystem;

TEST(WrittenFiles, SizesInThreeDigits) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},           {999, "999 B"},        {1000, "1.00 kB"},      {9994, "9.99 kB"},
      {9995, "10.0 kB"},    {15534, "15.5 kB"},    {999499, "999 kB"},     {999500, "1.00 MB"},
      {1070366, "1.07 MB"}, {16884707, "16.9 MB"}, {2500000000, "2.50 GB"}};
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
  const std::uint64_t size = 1070366;
  EXPECT_EQ(written_line("t.gif", "320×200 GIF, 103.64 s", &size),
            "vortex: wrote t.gif (320×200 GIF, 103.64 s, 1.07 MB)");
  EXPECT_EQ(written_line("/dev/null", "320×200 GIF, 103.64 s", nullptr),
            "vortex: wrote /dev/null (320×200 GIF, 103.64 s)");
}

std::string size_of(const fs::path& file) {
  return size_text(fs::file_size(file));
}

TEST(WrittenFiles, TheProgramSaysWhatEachExportMadeAndNothingOfTheStandardOutput) {
  const testing::ScratchDirectory dir("vortex_written");
  const std::string gif = dir.file("face.gif"), png = dir.file("face.png"),
                    frames = dir.file("frames"), video = dir.file("face.mkv");
  testing::ChildSetup setup;
  setup.args = {"--start-at", "face",          "--end-at", "sweeps",   "--gif", gif,
                "--png-at",   "700",           png,        "--frames", frames,  "--video",
                video,        "--export-size", "320x200"};
  setup.out = dir.file("out");
  setup.err = dir.file("err");
  ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0)
      << testing::slurp(setup.err);
  std::uint64_t frame_bytes = 0;
  std::size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(frames)) {
    frame_bytes += fs::file_size(entry.path());
    pictures += entry.path().extension() == ".png";
  }
  // The face scene: ticks 656 to 996, 18.67 s.
  EXPECT_EQ(testing::slurp(setup.err),
            "vortex: wrote " + png + " (320×200 PNG, tick 700, " + size_of(png) + ")\n" +
                "vortex: wrote " + gif + " (320×200 GIF, 18.67 s, " + size_of(gif) + ")\n" +
                "vortex: wrote " + frames + " (" + std::to_string(pictures) +
                " frames and frames.txt, 320×200 PNG, 18.67 s, " + size_text(frame_bytes) + ")\n" +
                "vortex: wrote " + video + " (320×200 FFV1, 18.67 s, " + size_of(video) + ")\n");
  EXPECT_EQ(testing::slurp(setup.out), "") << "one line per export, and no summary of the run";
  EXPECT_EQ(pictures, 230u);

  // To the standard output: the GIF itself, and, with no file to tell of, only the summary on
  // standard error.
  setup.args = {"--gif", "-", "--start-at", "finale"};
  ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0);
  EXPECT_EQ(testing::slurp(setup.err), "headless run: 2079 waits, 1887 ticks, 103.64 s\n");
  EXPECT_EQ(testing::slurp(setup.out).rfind("GIF89a", 0), 0u);
}

}  // namespace
}  // namespace vortex::app
