/*
 * Exports short scripted runs to real files and reads them back with FFmpeg, so that container,
 * codec and pixels are checked together. A shared fixture helper opens an exporter, plays a run
 * into it and returns the decoded frames along with what the container says of itself. Lossless
 * video must match the expected pixels exactly, lossy video only to within a PSNR. Expected time
 * stamps are exact tick times rounded to the stream's own unit, because the containers differ in
 * how finely they count. The remaining tests cover format names, the arithmetic of constant frame
 * rates, and exports that fail or are never finished.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "export/video_exporter.h"
#include "gfx/crt_look.h"
#include "gfx/picture_scaler.h"
#include "scripted_run.h"
#include "video_reader.h"

namespace vortex::exporting {
namespace {

using testing::displayed;
using testing::expected_picture;
using testing::ExportDirTest;
using testing::opening_like_run;
using testing::play;
using testing::psnr;
using testing::read_video;
using testing::ScriptedRun;
using testing::VideoFrame;
using testing::VideoInfo;

// Seconds of tick t, exactly.
double tick_seconds(double t) {
  // A tick is one period of the PC timer at its full divisor, about 54.925 ms, so 12 ticks last
  // 0.659 s.
  return t * 65536.0 / 1193182.0;
}

// What a file read back must show for its format. The codec is compared with the name of the
// decoder FFmpeg finds; the extension only labels failures, since the path is built from
// video_format_name.
struct Format {
  VideoFormat format;
  const char* extension;
  const char* codec;
  AVRational time_base;  // of the stream
  bool lossless;
};

// The mp4 counts in units of 1/1193182 s, so a tick is exactly 65536 of them. The other two count
// in milliseconds, so tick 1, at 54.925 ms, is stamped 55.
const Format kFormats[] = {
    {VideoFormat::mp4, "mp4", "h264", {1, 1193182}, false},
    {VideoFormat::webm, "webm", "vp9", {1, 1000}, false},
    {VideoFormat::mkv, "mkv", "ffv1", {1, 1000}, true},
};

class VideoExport : public ExportDirTest {
 protected:
  // Exports the run and reads every frame back.
  std::vector<VideoFrame> export_and_read(const ScriptedRun& run, const VideoSettings& settings,
                                          VideoInfo& info) {
    const std::string path =
        (dir / (std::string("run.") + video_format_name(settings.format))).string();
    VideoExporter video(path, settings);
    std::string error;
    // ASSERT cannot be used in a function that returns a value, so after a failure here the later
    // steps still run and the result may hold too few frames. Callers therefore have to assert the
    // number of frames before they index them.
    EXPECT_TRUE(testing::open_export(video, &error)) << error;
    EXPECT_TRUE(play(run, video, &error)) << error;
    std::vector<VideoFrame> frames;
    // Every frame is kept with its pixels: 12 frames of 1600x1200 at 4 bytes a pixel take about 92
    // MB.
    EXPECT_TRUE(read_video(path, info, &error, [&](const VideoFrame& f) { frames.push_back(f); }))
        << error;
    return frames;
  }
};

TEST_F(VideoExport, HasOneFrameForEachTickAtTheTickRate) {
  const ScriptedRun run = opening_like_run();
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    VideoSettings settings;
    settings.format = f.format;
    VideoInfo info;
    const std::vector<VideoFrame> frames = export_and_read(run, settings, info);
    // Exactly in the mp4; Matroska gives each frame's duration to the nanosecond.
    if (f.format == VideoFormat::mp4) {
      EXPECT_EQ(av_cmp_q(info.frame_rate, AVRational{1193182, 65536}), 0);
    }
    EXPECT_NEAR(av_q2d(info.frame_rate), 1193182.0 / 65536.0, 1e-6)
        << info.frame_rate.num << "/" << info.frame_rate.den;
    // The run holds one shown screen for each tick, so frame k is compared with shown[k].
    ASSERT_EQ(frames.size(), run.shown.size());
    const double unit = av_q2d(info.time_base);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      // Seconds divided by the unit give the stamp: tick 3 is at 164.78 ms, so 165 in a
      // millisecond stream.
      EXPECT_EQ(frames[k].pts, std::llround(tick_seconds(static_cast<double>(k)) / unit)) << k;
      const std::vector<std::uint32_t> exact =
          expected_picture(run.shown[k], info.width, info.height);
      if (f.lossless) {
        EXPECT_TRUE(frames[k].pixels == exact) << "frame " << k;
      } else {
        // 40 dB allows a mean squared error of 65025 / 10000, about 6.5, which is some 2.5 steps
        // of 255 per component.
        EXPECT_GE(testing::psnr(exact, frames[k].pixels), 40.0) << "frame " << k;
      }
    }
    // The last frame starts at tick 11 and must last a whole tick, so the track is 12 ticks long
    // and not 11.
    if (f.format == VideoFormat::mp4) {
      EXPECT_EQ(info.stream_duration, 12 * 65536);
    }
    EXPECT_NEAR(static_cast<double>(info.container_duration) / AV_TIME_BASE, tick_seconds(12),
                0.001);
  }
}

TEST_F(VideoExport, OnePerPictureEachFrameStartsAtItsTickAndTheVideoLastsTheRun) {
  const ScriptedRun run = opening_like_run();
  // The ticks at which a new picture appears. Each frame lasts until the next start, and the last
  // one from tick 10 to the run's end at 12.
  const std::vector<std::uint64_t> starts = {0, 3, 4, 6, 9, 10};  // see opening_like_run
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    VideoSettings settings;
    settings.format = f.format;
    settings.per_picture = true;
    VideoInfo info;
    const std::vector<VideoFrame> frames = export_and_read(run, settings, info);
    EXPECT_EQ(info.codec, f.codec);
    // The settings name no size, so this is the default one.
    EXPECT_EQ(info.width, 1600);
    EXPECT_EQ(info.height, 1200);
    EXPECT_EQ(av_cmp_q(info.sample_aspect, AVRational{1, 1}), 0) << "square pixels";
    EXPECT_EQ(av_cmp_q(info.time_base, f.time_base), 0);
    ASSERT_EQ(frames.size(), starts.size());
    const double unit = av_q2d(info.time_base);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      // To the container's unit: exact ticks for mp4, the nearest millisecond otherwise.
      EXPECT_EQ(frames[k].pts, std::llround(tick_seconds(starts[k]) / unit)) << k;
    }
    // The run's 12 ticks: exactly in the mp4's track, to the millisecond in the container.
    if (f.format == VideoFormat::mp4) {
      EXPECT_EQ(info.stream_duration, 12 * 65536);
    }
    EXPECT_NEAR(static_cast<double>(info.container_duration) / AV_TIME_BASE, tick_seconds(12),
                0.001);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      // Frames no longer match ticks one to one: frame 2 shows the screen of tick 4.
      const std::vector<std::uint32_t> exact =
          expected_picture(run.shown[starts[k]], info.width, info.height);
      if (f.lossless) {
        EXPECT_TRUE(frames[k].pixels == exact) << "frame " << k;
      } else {
        EXPECT_GE(testing::psnr(exact, frames[k].pixels), 40.0) << "frame " << k;
      }
    }
  }
}

TEST_F(VideoExport, AConstantRateShowsThePictureOnDisplayAtEachFrame) {
  const ScriptedRun run = opening_like_run();
  VideoSettings settings;
  settings.format = VideoFormat::mkv;
  settings.fps = 30;
  settings.width = 320;
  settings.height = 240;
  VideoInfo info;
  const std::vector<VideoFrame> frames = export_and_read(run, settings, info);
  // 12 ticks are 0.659 s: frames 0 to 19 start before the end.
  ASSERT_EQ(frames.size(), 20u);
  EXPECT_EQ(constant_rate_frames(12, 30), 20u);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    // Stamps are k / 30 s rounded to the millisecond, so 0, 33, 67, 100 and so on.
    EXPECT_EQ(frames[k].pts, std::llround(static_cast<double>(k) / 30 * 1000)) << k;
    // The two bounds say that the frame's moment lies within tick t. Frame 7, at 0.2333 s, lies in
    // tick 4, which lasts from 0.2197 to 0.2746 s.
    const std::uint64_t t = tick_at_frame(k, 30);
    EXPECT_LE(tick_seconds(static_cast<double>(t)), static_cast<double>(k) / 30);
    EXPECT_GT(tick_seconds(static_cast<double>(t + 1)), static_cast<double>(k) / 30);
    EXPECT_TRUE(frames[k].pixels == expected_picture(run.shown[t], 320, 240)) << "frame " << k;
  }
}

// Every format shows 4:3 at every size, as a player computes the shape from the container:
// square pixels at a 4:3 size, the sample aspect that makes 4:3 otherwise (a WebM's display
// size in whole pixels included, whose 533x400 at 640x400 a muxer would round to).
TEST_F(VideoExport, EveryFormatShowsFourByThreeAtEverySize) {
  const ScriptedRun run = opening_like_run();
  // The first two sizes are 4:3 already and need square pixels. The others need a sample aspect,
  // up to the extreme 1:120 of 320x2.
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {1440, 1080}, {320, 200}, {640, 400}, {800, 800}, {320, 2}};
  for (const Format& f : kFormats) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(f.extension) + " " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      VideoSettings settings;
      settings.format = f.format;
      settings.width = size.width;
      settings.height = size.height;
      VideoInfo info;
      const std::vector<VideoFrame> frames = export_and_read(run, settings, info);
      EXPECT_EQ(info.width, size.width);
      EXPECT_EQ(info.height, size.height);
      // The shape on display is the size in pixels times the sample aspect: 640x400 needs 5:6, as
      // 640 * 5 to 400 * 6 is 4:3. The products are made in 64 bits before they are reduced.
      AVRational display{0, 1};
      av_reduce(&display.num, &display.den,
                static_cast<std::int64_t>(size.width) * info.sample_aspect.num,
                static_cast<std::int64_t>(size.height) * info.sample_aspect.den, 1 << 30);
      EXPECT_EQ(av_cmp_q(display, AVRational{4, 3}), 0)
          << "display " << display.num << ":" << display.den << ", sample aspect "
          << info.sample_aspect.num << ":" << info.sample_aspect.den;
      ASSERT_EQ(frames.size(), 12u);
      // The enlargements, exactly (the 2-row picture is a shape check alone).
      if (f.lossless && size.height >= 200) {
        EXPECT_TRUE(frames[4].pixels == expected_picture(run.shown[4], size.width, size.height));
      }
    }
  }
}

// Chapters as the container lists them, each with its title and its times, and a key frame
// at each chapter's start, whatever the frames' timing.
TEST_F(VideoExport, ChaptersAreListedAndEachStartsWithAKeyFrame) {
  const ScriptedRun run = opening_like_run();
  // Chapter times are ticks of the run, and the two cover its 12 ticks without a gap.
  const std::vector<VideoChapter> chapters = {{0, 4, "opening"}, {4, 12, "spiral"}};
  const struct {
    const char* name;
    int fps;
    bool per_picture;
    std::vector<std::size_t> keys;  // frames that must be key frames
  } timings[] = {
      {"one a tick", 0, false, {0, 4}},
      // Pictures from ticks 0, 3, 4, 6, 9 and 10: the third starts the spiral.
      {"one a picture", 0, true, {0, 2}},
      // Tick 4 begins at 0.2197 s: frame 7, at 0.2333 s, is the first in the spiral.
      {"30 a second", 30, false, {0, 7}},
  };
  for (const Format& f : kFormats) {
    for (const auto& timing : timings) {
      SCOPED_TRACE(std::string(f.extension) + ", " + timing.name);
      VideoSettings settings;
      settings.format = f.format;
      settings.width = 320;
      settings.height = 240;
      settings.fps = timing.fps;
      settings.per_picture = timing.per_picture;
      settings.chapters = chapters;
      VideoInfo info;
      const std::vector<VideoFrame> frames = export_and_read(run, settings, info);
      ASSERT_EQ(info.chapters.size(), chapters.size());
      for (std::size_t c = 0; c < chapters.size(); ++c) {
        EXPECT_EQ(info.chapters[c].title, chapters[c].title);
        EXPECT_NEAR(info.chapters[c].start, tick_seconds(static_cast<double>(chapters[c].start)),
                    0.001);
        EXPECT_NEAR(info.chapters[c].end, tick_seconds(static_cast<double>(chapters[c].end)),
                    0.001);
      }
      // More key frames than the listed ones are allowed. A lossy video must still have at least
      // one frame that is not a key frame, or the check above would pass for an encoder that made
      // every frame one. FFV1 may do just that, so the lossless format is exempt.
      std::size_t key_count = 0;
      for (const VideoFrame& frame : frames) key_count += frame.key;
      for (const std::size_t k : timing.keys) {
        ASSERT_LT(k, frames.size());
        EXPECT_TRUE(frames[k].key) << "frame " << k;
      }
      if (!f.lossless) {
        EXPECT_LT(key_count, frames.size()) << "not every frame is a key frame";
      }
    }
  }
}

// Asked for, the video holds the monitor's look: losslessly the look's own picture, and in
// H.264 at a size where its lines survive the encoder, close to it.
TEST_F(VideoExport, TheMonitorsLookWhenAskedFor) {
  const ScriptedRun run = opening_like_run();
  const struct {
    VideoFormat format;
    int width, height;
    // psnr returns infinity only when no component differs, so an infinite minimum asks for
    // equality.
    double min_psnr;  // infinite: every pixel the look's
  } cases[] = {{VideoFormat::mkv, 1600, 1200, INFINITY}, {VideoFormat::mp4, 1920, 1440, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(video_format_name(c.format));
    VideoSettings settings;
    settings.format = c.format;
    settings.width = c.width;
    settings.height = c.height;
    settings.crt_look = true;
    VideoInfo info;
    const std::vector<VideoFrame> frames = export_and_read(run, settings, info);
    ASSERT_EQ(frames.size(), 12u);
    gfx::CrtLook look;
    look.resize({c.width, c.height});
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(c.width) * c.height);
    look.render(run.shown[4], expected.data(), c.width);
    // Decoded pixels have a zero top byte, so the look's is cleared before the comparison.
    for (std::uint32_t& p : expected) p &= 0xFFFFFFu;
    EXPECT_GE(psnr(expected, frames[4].pixels), c.min_psnr);
    // The frame must also be far from the plain enlargement, which shows that the setting took
    // effect. 30 dB is a mean squared error of 65, twice what 33 dB allows.
    EXPECT_LT(psnr(expected_picture(run.shown[4], c.width, c.height), frames[4].pixels), 30)
        << "the sharp picture";
  }
}

TEST_F(VideoExport, TheLosslessVideoDecodesToEachColourItWasGiven) {
  // Four bands whose channels all differ, so that any exchange of bytes shows.
  const struct {
    std::array<std::uint8_t, 3> entry;
    // The entry's six-bit components times 255 / 63: 21 becomes 0x55 and 42 becomes 0xAA.
    std::uint32_t rgb;
  } bands[] = {{{63, 0, 0}, 0xFF0000},
               {{0, 63, 0}, 0x00FF00},
               {{0, 0, 63}, 0x0000FF},
               {{63, 21, 42}, 0xFF55AA}};
  ScriptedRun run;
  gfx::Screen screen;
  for (std::size_t b = 0; b < std::size(bands); ++b) {
    // Band b is drawn in colour b + 1, so the palette entry and the pixels below must use the same
    // offset.
    screen.palette.entries[b + 1] = bands[b].entry;
    for (int y = 0; y < gfx::kScreenHeight; ++y) {
      for (int x = 0; x < gfx::kScreenWidth / 4; ++x) {
        testing::put_pixel(screen, static_cast<int>(b) * gfx::kScreenWidth / 4 + x, y,
                           static_cast<std::uint8_t>(b + 1));
      }
    }
  }
  // A single shown screen makes a run of one tick, hence the one frame expected below.
  run.shown.push_back(screen);
  VideoSettings settings;
  settings.format = VideoFormat::mkv;
  VideoInfo info;
  const std::vector<VideoFrame> frames = export_and_read(run, settings, info);
  ASSERT_EQ(frames.size(), 1u);
  // A band is 80 screen pixels, or 400 columns at the default width of 1600. Its four corners are
  // looked at, because a picture shifted or blended by even one column would show at the borders
  // between bands.
  const int band_width = info.width / 4;
  for (std::size_t b = 0; b < std::size(bands); ++b) {
    for (int y : {0, info.height - 1}) {
      for (int x : {0, band_width - 1}) {
        const std::size_t at = static_cast<std::size_t>(y) * info.width +
                               static_cast<std::size_t>(static_cast<int>(b) * band_width + x);
        EXPECT_EQ(frames[0].pixels[at], bands[b].rgb) << "band " << b << " at " << x << "," << y;
      }
    }
  }
}

// Only what follows the last dot of the file name counts, in upper or lower case. A bare "mp4" has
// no dot, and the dot in "dir.mp4/file" belongs to the directory, so neither names a format.
TEST(VideoFormat, ComesFromTheExtension) {
  EXPECT_EQ(video_format_of("demo.mp4"), VideoFormat::mp4);
  EXPECT_EQ(video_format_of("a/b.c/DEMO.WebM"), VideoFormat::webm);
  EXPECT_EQ(video_format_of("x.mkv"), VideoFormat::mkv);
  EXPECT_EQ(video_format_of("x.avi"), std::nullopt);
  EXPECT_EQ(video_format_of("mp4"), std::nullopt);
  EXPECT_EQ(video_format_of("dir.mp4/file"), std::nullopt);
  EXPECT_EQ(video_format_of("-"), std::nullopt);
}

TEST(ConstantRate, FramesMapToTheTickOnDisplay) {
  // 1193182 / 65536 = 18.2065 ticks a second. At 25 frames a second frame 1 (0.04 s) is
  // still in tick 0 (0 to 0.0549 s), frame 2 (0.08 s) in tick 1.
  EXPECT_EQ(tick_at_frame(0, 25), 0u);
  EXPECT_EQ(tick_at_frame(1, 25), 0u);
  EXPECT_EQ(tick_at_frame(2, 25), 1u);
  EXPECT_EQ(tick_at_frame(25, 25), 18u) << "1 s is in tick 18 (0.989 to 1.044 s)";
  // The last tick of the run, 1886, starts at 103.589 s, and frame 2591 is at 103.64 s.
  EXPECT_EQ(tick_at_frame(2591, 25), 1886u);
  // The whole run, 103.644 s: frames 0 to 2591 start before its end.
  EXPECT_EQ(constant_rate_frames(1887, 25), 2592u);
  // An empty run has no frames, not even one at time 0.
  EXPECT_EQ(constant_rate_frames(0, 25), 0u);
}

TEST_F(VideoExport, AnUnwritablePathFailsAtOpenAndLeavesNothing) {
  VideoExporter video((dir / "missing" / "run.mp4").string(), VideoSettings{});
  std::string error;
  EXPECT_FALSE(testing::open_export(video, &error));
  // rfind with position 0 matches only at the start, so this asks for the prefix and leaves the
  // reason after it open.
  EXPECT_EQ(error.rfind("cannot write " + (dir / "missing" / "run.mp4").string() + ": ", 0), 0u)
      << error;
  // The missing directory must not have been created either.
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

TEST_F(VideoExport, AnUnfinishedVideoLeavesNothing) {
  const ScriptedRun run = opening_like_run();
  {
    VideoExporter video((dir / "run.mkv").string(),
                        VideoSettings{VideoFormat::mkv, 320, 240, 0, false, false, {}});
    std::string error;
    ASSERT_TRUE(testing::open_export(video, &error)) << error;
    // Screen s goes with the count s + 1, so the counts run from 1 to 12.
    for (std::size_t s = 0; s < run.shown.size(); ++s) video.on_tick(s + 1, run.shown[s]);
    // The folder must look empty in mid-export as well as after the exporter is destroyed, so
    // run.mkv may not appear there before the video is finished.
    EXPECT_EQ(entries(dir), std::vector<std::string>{});
  }  // a run-time error: never finished
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace vortex::exporting
