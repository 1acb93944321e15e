// The lines that say what the exports made, once they are in place.
#include "app/written_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "export/video_reader.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

namespace fs = std::filesystem;

// The three digits come after rounding, and the rounding can carry into the next place or unit:
// 9994 stays at 9.99 kB while 9995 becomes 10.0 kB, and 999499 is still 999 kB while 999500 is
// already 1.00 MB. Units step by 1000, and below 1000 the count is exact, with no decimals.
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
  // A null size leaves out the size and the comma before it, where a pointer to zero would still
  // be a size to tell.
  EXPECT_EQ(written_line("/dev/null", "320×200 GIF, 103.64 s", nullptr),
            "vortex: wrote /dev/null (320×200 GIF, 103.64 s)");
  // Control characters in the name are escaped, so that a newline in it cannot split the line in
  // two.
  EXPECT_EQ(written_line("a\nb\x1b[2J.gif", "320×200 GIF, 103.64 s", nullptr),
            "vortex: wrote a\\nb\\x1b[2J.gif (320×200 GIF, 103.64 s)");
}

// Formats with the program's own size_text, so the expected lines below check which bytes are
// counted; the rounding is held by the literals above. A missing file makes file_size throw, so
// call it only after the run has ended well.
std::string size_of(const fs::path& file) {
  return size_text(fs::file_size(file));
}

TEST(WrittenFiles, TheProgramSaysWhatEachExportMadeAndNothingOfTheStandardOutput) {
  const testing::ScratchDirectory dir("vortex_written");
  const std::string gif = dir.file("face.gif"), png = dir.file("face.png"),
                    frames = dir.file("frames"), video = dir.file("face.mkv");
  testing::ChildSetup setup;
  // One run makes all four exports. The lines are expected as PNG, GIF, frames, video, which is
  // not the order of these arguments.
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
    // The size told for the directory takes in frames.txt too, while only the .png files count as
    // frames.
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
  // A frame per picture, not per tick: the 340 ticks of the scene show 230 pictures.
  EXPECT_EQ(pictures, 230u);

  // To the standard output: the GIF itself, and, with no file to tell of, only the summary on
  // standard error.
  setup.args = {"--gif", "-", "--start-at", "finale"};
  ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0);
  EXPECT_EQ(testing::slurp(setup.err), "headless run: 2079 waits, 1887 ticks, 103.64 s\n");
  // With position 0, rfind tests the prefix alone.
  EXPECT_EQ(testing::slurp(setup.out).rfind("GIF89a", 0), 0u);
}

// What the line says is what the file holds: the picture a tick past the end takes, the length
// of a constant-rate video whose last frame outlasts the stretch.
TEST(WrittenFiles, TheLinesSayWhatWasTakenAtTheEndAndHowLongAVideoTrulyLasts) {
  const testing::ScratchDirectory dir("vortex_written_truth");
  const std::string past = dir.file("past.png"), end = dir.file("end.png"),
                    last = dir.file("last.png"), video = dir.file("v.mkv");
  testing::ChildSetup setup;
  setup.out = dir.file("out");
  setup.err = dir.file("err");
  // Ticks count from 0, so 1886 is the last that plays and 1887 the state at the end; 99999 falls
  // back to that. The lines follow the order of the arguments, not of the ticks.
  setup.args = {"--png-at", "99999", past, "--png-at", "1887", end, "--png-at", "1886", last};
  ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0);
  EXPECT_EQ(testing::slurp(setup.err),
            "vortex: wrote " + past +
                " (320×200 PNG, tick 1887, the end of the run: tick 99999 is past it, " +
                size_of(past) + ")\n" + "vortex: wrote " + end +
                " (320×200 PNG, tick 1887, the end of the run, " + size_of(end) + ")\n" +
                "vortex: wrote " + last + " (320×200 PNG, tick 1886, " + size_of(last) + ")\n");
  EXPECT_EQ(testing::slurp(past), testing::slurp(end)) << "past the end is the end's picture";
  // Shows that the equality above means something: the end's picture differs from that of the last
  // tick.
  EXPECT_NE(testing::slurp(past), testing::slurp(last));

  const struct {
    std::vector<std::string> stretch;
    const char* fps;
    // Whole frames divided by the rate, the count rounded up: one tick of 0.055 s at 25 a second
    // is 1.37 frames, so 2 frames and 0.08 s.
    double seconds;
  } videos[] = {
      {{"--start-at", "tick:1886"}, "1", 1.0},    // one tick, one whole frame of a second
      {{"--start-at", "tick:1870"}, "2", 1.0},    // 17 ticks, 0.93 s: two frames
      {{"--start-at", "tick:1886"}, "25", 0.08},  // 0.055 s: two frames of 0.04 s
  };
  for (const auto& v : videos) {
    SCOPED_TRACE(v.fps);
    // Assigning drops the arguments of the run before; the options common to each case are then
    // appended.
    setup.args = v.stretch;
    // The braced list needs one element type, so the path goes in as a C string like the literals
    // and the rate.
    for (const std::string a :
         {"--video", video.c_str(), "--video-fps", v.fps, "--export-size", "320x200"}) {
      setup.args.push_back(a);
    }
    ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0);
    char length[32];
    std::snprintf(length, sizeof length, "%.2f s", v.seconds);
    EXPECT_EQ(testing::slurp(setup.err), "vortex: wrote " + video + " (320×200 FFV1, " + length +
                                             ", " + size_of(video) + ")\n");
    exporting::testing::VideoInfo info;
    std::string error;
    ASSERT_TRUE(exporting::testing::read_video(video, info, &error)) << error;
    // The container's duration is in units of AV_TIME_BASE per second. The tolerance leaves room
    // for Matroska's millisecond times, yet tells 0.08 s from the stretch's own 0.055 s.
    EXPECT_NEAR(static_cast<double>(info.container_duration) / AV_TIME_BASE, v.seconds, 0.0015);
  }
}

}  // namespace
}  // namespace vortex::app
