/*
 * Exports scripted runs as a directory of PNG pictures plus frames.txt, which lists them with
 * their durations, and reads both back from disk. A test opens a FramesExporter and then plays a
 * run into it; success leaves one picture for each change of screen. The later tests break that
 * sequence at open, midway through the ticks or at a write, and check the error text and that what
 * the export wrote is gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "export/frames_exporter.h"
#include "export/png_reader.h"
#include "file_size_limit.h"
#include "scripted_run.h"

namespace vortex::exporting {
namespace {

using testing::displayed;
using testing::ExportDirTest;
using testing::failure_of;
using testing::open_export;
using testing::opening_like_run;
using testing::play;
using testing::Rgb;
using testing::ScriptedRun;
namespace fs = std::filesystem;

// A file that cannot be opened gives no lines, so a missing list shows up as a wrong line count.
std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Microseconds from the start of the run to tick t.
long long exact_microseconds(std::uint64_t t) {
  // Rounds the time from the start, so equal spans can differ by one: ticks 3 and 4 are at 164776
  // and 219702, 54926 apart, while tick 1 is at 54925.
  return std::llround(static_cast<long double>(t) * 65536.0L / 1193182.0L * 1e6L);
}

TEST(FrameFileName, IsTheTickInSixDigits) {
  EXPECT_EQ(frame_file_name(0), "tick-000000.png");
  EXPECT_EQ(frame_file_name(73), "tick-000073.png");
  EXPECT_EQ(frame_file_name(999999), "tick-999999.png");
  // Six digits is a least width: a longer tick keeps all its digits.
  EXPECT_EQ(frame_file_name(1234567), "tick-1234567.png");
}

TEST(SecondsText, HasSixDecimals) {
  EXPECT_EQ(seconds_text(0), "0.000000");
  EXPECT_EQ(seconds_text(54925), "0.054925");
  EXPECT_EQ(seconds_text(4009554), "4.009554");
  EXPECT_EQ(seconds_text(114189909), "114.189909");
}

class FramesExport : public ExportDirTest {
 protected:
  fs::path out() const { return dir / "frames"; }
  // A failed ASSERT returns from this helper alone, so the calling test still goes on to its own
  // checks.
  void export_run(const ScriptedRun& run) {
    FramesExporter frames(out());
    std::string error;
    ASSERT_TRUE(open_export(frames, &error)) << error;
    ASSERT_TRUE(play(run, frames, &error)) << error;
  }
};

TEST_F(FramesExport, WritesOnePicturePerFrameNamedByItsFirstTick) {
  export_run(opening_like_run());
  EXPECT_EQ(entries(out()),
            (std::vector<std::string>{"frames.txt", "tick-000000.png", "tick-000003.png",
                                      "tick-000004.png", "tick-000006.png", "tick-000009.png",
                                      "tick-000010.png"}));
}

TEST_F(FramesExport, ListsEachPictureWithItsDurationForTheConcatDemuxer) {
  export_run(opening_like_run());
  const std::vector<std::string> lines = lines_of(out() / "frames.txt");
  const std::vector<std::uint64_t> starts = {0, 3, 4, 6, 9, 10};
  const std::uint64_t end = 12;
  ASSERT_EQ(lines.size(), 1 + 2 * starts.size()) << "each picture once";
  EXPECT_EQ(lines[0].rfind("# ffmpeg -f concat", 0), 0u) << lines[0];
  long long total = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::uint64_t next = k + 1 < starts.size() ? starts[k + 1] : end;
    // Each duration is a difference of rounded times, so the sum comes out as the rounded end of
    // the run and no rounding error builds up.
    const long long duration = exact_microseconds(next) - exact_microseconds(starts[k]);
    total += duration;
    EXPECT_EQ(lines[1 + 2 * k], "file '" + frame_file_name(starts[k]) + "'");
    EXPECT_EQ(lines[2 + 2 * k], "duration " + seconds_text(static_cast<std::uint64_t>(duration)));
  }
  EXPECT_EQ(lines.back(), "duration " + seconds_text(static_cast<std::uint64_t>(
                                            exact_microseconds(12) - exact_microseconds(10))))
      << "the last picture's duration, ending the list";
  EXPECT_EQ(total, exact_microseconds(end));
  EXPECT_EQ(lines[2], "duration 0.164776") << "three ticks of grey";
}

TEST_F(FramesExport, EachPictureIsTheScreenOfItsTickAtThePixelShape) {
  const ScriptedRun run = opening_like_run();
  export_run(run);
  // These are ticks at which a frame starts; a tick in between, such as 1, has no file because the
  // picture of tick 0 is still on display.
  for (std::uint64_t tick : {0, 3, 6, 10}) {
    testing_png::PngImage image;
    ASSERT_TRUE(testing_png::read_png((out() / frame_file_name(tick)).string(), image)) << tick;
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    EXPECT_TRUE(image.has_phys);
    // PNG stores pixels per unit of length, the inverse of a pixel's sides, so there are 6 across
    // for every 5 down.
    EXPECT_EQ(image.phys_x * 5, image.phys_y * 6) << "pixels 5 wide by 6 tall";
    const std::vector<Rgb> expected = displayed(run.shown[tick]);
    // Counted rather than checked one by one, so a bad picture gives one failure and not up to
    // 64000.
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) wrong += image.at(x, y) != expected[y * 320 + x];
    }
    EXPECT_EQ(wrong, 0) << "tick " << tick;
  }
}

TEST_F(FramesExport, WritesIntoAnExistingDirectoryAndLeavesOtherFilesAlone) {
  fs::create_directories(out());
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // export starts.
  std::ofstream(out() / "notes.txt") << "mine";
  export_run(opening_like_run());
  EXPECT_TRUE(fs::exists(out() / "notes.txt"));
  EXPECT_TRUE(fs::exists(out() / "frames.txt"));
}

TEST_F(FramesExport, AnUnusableDirectoryFailsAtOpenWithOneLine) {
  std::ofstream(dir / "plain") << "a file";
  const struct {
    fs::path path;
    std::string reason;
  } cases[] = {
      {dir / "plain", "Not a directory"},
      {dir / "plain" / "frames", "Not a directory"},
  };
  for (const auto& c : cases) {
    FramesExporter frames(c.path);
    std::string error;
    EXPECT_FALSE(open_export(frames, &error));
    EXPECT_EQ(error.rfind("cannot write " + c.path.string(), 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // Neither failed open leaves anything behind, and the file in the way is still there.
  EXPECT_EQ(entries(dir), std::vector<std::string>{"plain"});
}

TEST_F(FramesExport, AnUnfinishedRunRemovesWhatItWroteAndTheDirectoriesItMade) {
  const ScriptedRun run = opening_like_run();
  const fs::path nested = dir / "a" / "b";
  {
    FramesExporter frames(nested);
    std::string error;
    ASSERT_TRUE(open_export(frames, &error)) << error;
    // Fed by hand so that the run is never finished. Eight ticks take in the changes at 0, 3, 4
    // and 6, so the frame from 4 has already been closed by the one from 6.
    for (std::size_t s = 0; s < 8; ++s) frames.on_tick(s + 1, run.shown[s]);
    // The pictures are written as they come, into a private directory of the export's.
    const std::vector<std::string> in_dir = entries(nested);
    ASSERT_EQ(in_dir.size(), 1u);
    EXPECT_EQ(in_dir[0].rfind(".vortex-frames-", 0), 0u) << in_dir[0];
    EXPECT_TRUE(fs::exists(nested / in_dir[0] / "tick-000004.png"));
    EXPECT_EQ(fs::status(nested / in_dir[0]).permissions(), fs::perms::owner_all);
  }  // a run-time error ended the run
  // The exporter was destroyed at the end of the block. Both a and b go, since the export had to
  // create them.
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

TEST_F(FramesExport, APictureThatCannotBeWrittenStopsTheExportAndRemovesTheRest) {
  // A directory that is not empty holds the picture's name, so no file can be put there, neither
  // by writing nor by renaming.
  fs::create_directories(out() / "tick-000006.png" / "in the way");
  FramesExporter frames(out());
  std::string error;
  ASSERT_TRUE(open_export(frames, &error)) << error;
  EXPECT_FALSE(play(opening_like_run(), frames, &error));
  EXPECT_FALSE(frames.ok());
  // The message names the picture's final path, not the private directory.
  EXPECT_EQ(error.rfind("cannot write " + (out() / "tick-000006.png").string() + ": ", 0), 0u)
      << error;
  // The pictures of the earlier frames are gone as well, while the directory that was there before
  // the export stays.
  EXPECT_EQ(entries(out()), std::vector<std::string>{"tick-000006.png"});
}

TEST_F(FramesExport, ADiskErrorDuringTheRunLeavesNoFile) {
  const ScriptedRun run = testing::noise_run(20);
  FramesExporter frames(out());
  std::string error;
  {
    // The limit covers the whole process, so the block ends it before the results are checked.
    testing::FileSizeLimit limit(40 * 1000);  // less than one noise picture
    ASSERT_TRUE(open_export(frames, &error)) << error;
    EXPECT_FALSE(play(run, frames, &error));
  }
  EXPECT_EQ(error.rfind("cannot write " + (out() / "tick-000000.png").string() + ": ", 0), 0u)
      << error;
  // The frames directory itself is gone too, as open had created it.
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace vortex::exporting
