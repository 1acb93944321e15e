// The video written to the standard output: a stream the libraries read back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "export/video_reader.h"
#include "gfx/crt_look.h"
#include "scratch_directory.h"
#include "services/ticks.h"

namespace vortex::app {
namespace {

// The stream's facts and the presentation time of each frame, in its order.
void read_frame_times(const std::filesystem::path& video, exporting::testing::VideoInfo& info,
                      std::vector<std::int64_t>& pts) {
  std::string error;
  // A failed ASSERT returns only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well. Times are appended to pts, which must come in empty.
  ASSERT_TRUE(exporting::testing::read_video(
      video.string(), info, &error,
      [&](const exporting::testing::VideoFrame& f) { pts.push_back(f.pts); },
      [](std::int64_t) { return false; }))
      << error;
}

TEST(VideoOnStandardOutput, StreamsEveryFrameAtItsTime) {
  const struct {
    const char* format;
    AVRational time_base;
  } cases[] = {{"mkv", {1, 1000}}, {"webm", {1, 1000}}, {"mp4", {1, 1193182}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const testing::ScratchDirectory dir("vortex_video_stdout");
    testing::ChildSetup setup;
    // 16:10 in pixels: the stream says the 4:3 shape, the WebM's in its header as it streams.
    setup.args = {"--video", "-", "--video-format", c.format, "--export-size", "160x100"};
    setup.out = dir.file("video");
    setup.err = dir.file("err");
    ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0)
        << testing::slurp(setup.err);
    EXPECT_EQ(testing::slurp(setup.err), "headless run: 2079 waits, 1887 ticks, 103.64 s\n")
        << "the summary leaves the standard output to the video";
    exporting::testing::VideoInfo info;
    std::vector<std::int64_t> pts;
    ASSERT_NO_FATAL_FAILURE(read_frame_times(setup.out, info, pts));
    EXPECT_EQ(pts.size(), 1887u) << "one frame per tick";
    EXPECT_EQ(av_cmp_q(av_mul_q(info.sample_aspect, AVRational{160, 100}), AVRational{4, 3}), 0)
        << info.sample_aspect.num << ":" << info.sample_aspect.den;
    EXPECT_EQ(info.chapters.size(), 8u) << "the scenes";
    EXPECT_EQ(av_cmp_q(info.time_base, c.time_base), 0);
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.front(), 0);
    // The last frame starts at tick 1886: 103.587 s.
    EXPECT_EQ(pts.back(), std::llround(1886 * 65536.0 / 1193182.0 / av_q2d(info.time_base)));
  }
}

TEST(VideoOnStandardOutput, AStretchHasAFrameATickOrWithVfrAFramePerPicture) {
  // The face scene, ticks 656 to 996: 340 ticks, 230 pictures.
  for (const bool vfr : {false, true}) {
    SCOPED_TRACE(vfr ? "--video-vfr" : "one frame a tick");
    const testing::ScratchDirectory dir("vortex_video_stretch");
    testing::ChildSetup setup;
    setup.args = {"--video", "-",          "--video-format", "mkv",      "--export-size",
                  "160x120", "--start-at", "face",           "--end-at", "sweeps"};
    if (vfr) setup.args.push_back("--video-vfr");
    setup.out = dir.file("video");
    setup.err = dir.file("err");
    ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0)
        << testing::slurp(setup.err);
    exporting::testing::VideoInfo info;
    std::vector<std::int64_t> pts;
    ASSERT_NO_FATAL_FAILURE(read_frame_times(setup.out, info, pts));
    // The end scene is not included: 996 - 656 = 340 ticks. With --video-vfr a picture that stays
    // up for several ticks takes a single frame, which leaves 230.
    EXPECT_EQ(pts.size(), vfr ? 230u : 340u);
    ASSERT_FALSE(pts.empty());
    // Times count from the start of the stretch, not of the run, where tick 656 would lie some 36
    // s in.
    EXPECT_EQ(pts.front(), 0) << "the stretch starts at time 0";
  }
}

// A stretch's file lists the scenes it holds, named as the scenes are, its times from the
// file's start: from 0:25 (tick 455) to 0:29 (tick 527), the spiral to tick 486, then the torus.
TEST(VideoFile, AStretchHasTheScenesItHoldsAsChapters) {
  for (const char* format : {"mp4", "webm", "mkv"}) {
    SCOPED_TRACE(format);
    const testing::ScratchDirectory dir("vortex_video_chapters");
    testing::ChildSetup setup;
    const std::string video = dir.file(std::string("stretch.") + format);
    setup.args = {"--video",    video,  "--export-size", "320x240",
                  "--start-at", "0:25", "--end-at",      "0:29"};
    setup.out = dir.file("out");
    setup.err = dir.file("err");
    ASSERT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0)
        << testing::slurp(setup.err);
    exporting::testing::VideoInfo info;
    std::vector<std::int64_t> pts;
    ASSERT_NO_FATAL_FAILURE(read_frame_times(video, info, pts));
    ASSERT_EQ(info.chapters.size(), 2u);
    EXPECT_EQ(info.chapters[0].title, "spiral");
    EXPECT_EQ(info.chapters[1].title, "torus");
    EXPECT_NEAR(info.chapters[0].start, 0.0, 0.001);
    EXPECT_NEAR(info.chapters[0].end, services::tick_seconds(486 - 455), 0.001);
    EXPECT_NEAR(info.chapters[1].start, services::tick_seconds(486 - 455), 0.001);
    EXPECT_NEAR(info.chapters[1].end, services::tick_seconds(527 - 455), 0.001);
    EXPECT_EQ(pts.size(), 72u);
  }
}

// The look the command line asks for reaches the video: the monitor's with --look crt, and with
// auto where the video is 1200 lines tall; none unless asked. Each lossless frame is the
// look's own picture of the screen, or the sharp one.
TEST(VideoFile, HasTheMonitorsLookOnlyWhenAskedFor) {
  const struct {
    std::vector<std::string> look;
    int width, height;
    bool crt;
  } cases[] = {{{}, 1600, 1200, false},
               {{"--look", "crt"}, 640, 480, true},
               {{"--look", "auto"}, 640, 480, false},
               {{"--look", "auto"}, 1600, 1200, true},
               {{"--look", "sharp"}, 1600, 1200, false}};
  const testing::ScratchDirectory dir("vortex_video_look");
  // The video of one tick, made with the given options; its one frame.
  const auto frame_of = [&](std::vector<std::string> options) {
    testing::ChildSetup setup;
    const std::string video = dir.file("look.mkv");
    setup.args = {"--video", video, "--start-at", "tick:700", "--end-at", "tick:701"};
    setup.args.insert(setup.args.end(), options.begin(), options.end());
    setup.out = dir.file("out");
    setup.err = dir.file("err");
    EXPECT_EQ(testing::exit_status(testing::spawn(setup), std::chrono::seconds(120)), 0)
        << testing::slurp(setup.err);
    exporting::testing::VideoInfo info;
    std::vector<exporting::testing::VideoFrame> frames;
    std::string error;
    EXPECT_TRUE(exporting::testing::read_video(
        video, info, &error, [&](const exporting::testing::VideoFrame& f) { frames.push_back(f); }))
        << error;
    EXPECT_EQ(frames.size(), 1u);
    return frames.empty() ? std::vector<std::uint32_t>{} : frames[0].pixels;
  };
  // The screen of that tick from its video at the screen's size: each colour a palette entry
  // of its 6-bit components.
  const std::vector<std::uint32_t> raw = frame_of({"--export-size", "320x200"});
  ASSERT_EQ(raw.size(), static_cast<std::size_t>(gfx::kPixelCount));
  gfx::Screen screen;
  std::map<std::uint32_t, std::uint8_t> entries;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto [found, added] = entries.emplace(raw[i], static_cast<std::uint8_t>(entries.size()));
    if (added) {
      for (std::size_t c = 0; c < 3; ++c) {
        const std::uint32_t v = raw[i] >> (16 - 8 * c) & 0xFFu;
        screen.palette.entries[found->second][c] = static_cast<std::uint8_t>((v * 63 + 127) / 255);
      }
    }
    screen.pixels[i] = found->second;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + (c.look.empty() ? "" : " " + c.look[1]));
    std::vector<std::string> options = {"--export-size",
                                        std::to_string(c.width) + "x" + std::to_string(c.height)};
    options.insert(options.end(), c.look.begin(), c.look.end());
    const std::vector<std::uint32_t> frame = frame_of(options);
    std::vector<std::uint32_t> expected;
    if (c.crt) {
      gfx::CrtLook look;
      look.resize({c.width, c.height});
      expected.resize(static_cast<std::size_t>(c.width) * c.height);
      look.render(screen, expected.data(), c.width);
      for (std::uint32_t& p : expected) p &= 0xFFFFFFu;
    } else {
      expected = exporting::testing::expected_picture(screen, c.width, c.height);
    }
    EXPECT_TRUE(frame == expected);
  }
}

}  // namespace
}  // namespace vortex::app
