// The whole demo exported once, every frame of each export checked against the frames the
// run shows (the frames export's pictures, as the frame recorder sees them).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/run.h"
#include "demo/sequence.h"
#include "demo_run_fixture.h"
#include "export/frame_recorder.h"
#include "export/frames_exporter.h"
#include "export/gif_exporter.h"
#include "export/video_chapters.h"
#include "export/video_exporter.h"
#include "gif_reader.h"
#include "platform/headless_host.h"
#include "scripted_run.h"
#include "services/ticks.h"
#include "video_reader.h"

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
    GifExporter gif(gif_path());
    FrameRecorder recorder;
    testing::PlayedRun played;
    testing::play_demo_into(played, {&gif}, [&](std::uint64_t t, const gfx::Screen& shown) {
      if (const std::optional<FrameStart> start = recorder.observe(t, shown)) {
        frames.push_back({start->tick, colours_crc(displayed(shown))});
      }
    });
    scene_starts = played.scene_starts;
    end_tick = played.end_tick;
    error = played.error;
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

// The whole demo to the frames export and the default video (1600x1200 .mp4, one frame per
// tick, the scenes as chapters), made once for the test binary, with the screens of a frame of
// each scene kept to compare.
class WholeRunVideo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto make = [](const fs::path& into) {
      // With the chapters the program gives it.
      VideoSettings settings;
      settings.chapters = scene_chapters({0, demo::kRunTicks});
      VideoExporter video((into / "demo.mp4").string(), settings);
      FramesExporter frames(into / "frames");
      testing::PlayedRun played;
      testing::play_demo_into(played, {&video, &frames}, nullptr);
      error = played.error;
      return error.empty();
    };
    if (!testing::cached_outputs("whole-run-video", make, &dir)) {
      if (error.empty()) error = "the cached video could not be made";
      return;
    }
    // The frames and the kept screens come from a run of the demo without the exports.
    FrameRecorder recorder;
    std::size_t kept_scene = 0;
    testing::PlayedRun played;
    testing::play_demo_into(played, {}, [&](std::uint64_t t, const gfx::Screen& shown) {
      const std::optional<FrameStart> start = recorder.observe(t, shown);
      if (!start) return;
      starts.push_back(start->tick);
      // The first frame of the opening (one grey frame), and of every other scene the first
      // at least 20 ticks into it.
      const std::vector<std::uint64_t>& begun = played.scene_starts;
      const std::uint64_t into = begun.size() == 1 ? 0 : 20;
      if (!begun.empty() && start->tick >= begun.back() + into && kept_scene < begun.size()) {
        kept[start->tick] = shown;
        kept_scene = begun.size();
      }
    });
    end_tick = played.end_tick;
    scenes = played.scene_starts.size();
    exported = played.error.empty();
  }
  void SetUp() override { ASSERT_TRUE(exported) << error; }

  static std::string video_path() { return (dir / "demo.mp4").string(); }

  static inline fs::path dir;
  static inline std::vector<std::uint64_t> starts;  // of every frame
  static inline std::map<std::uint64_t, gfx::Screen> kept;
  static inline std::size_t scenes = 0;
  static inline std::uint64_t end_tick = 0;
  static inline bool exported = false;
  static inline std::string error;
};

TEST_F(WholeRunVideo, TheListsDurationsAddUpToTheRun) {
  std::ifstream list(dir / "frames" / "frames.txt");
  std::string line;
  std::vector<std::string> files;
  std::uint64_t microseconds = 0;
  while (std::getline(list, line)) {
    if (line.rfind("file '", 0) == 0) files.push_back(line.substr(6, line.size() - 7));
    if (line.rfind("duration ", 0) == 0) {
      const std::size_t dot = line.find('.');
      microseconds +=
          std::stoull(line.substr(9, dot - 9)) * 1000000 + std::stoull(line.substr(dot + 1));
    }
  }
  ASSERT_EQ(files.size(), starts.size()) << "each picture once";
  for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(files[k], frame_file_name(starts[k]));
  EXPECT_EQ(microseconds, services::tick_microseconds(end_tick));
  EXPECT_EQ(microseconds, 103644232u) << "1887 ticks";
}

TEST_F(WholeRunVideo, TheVideoHasEveryFrameAtItsTimeAndLastsTheRun) {
  ASSERT_EQ(kept.size(), scenes) << "a frame of every scene";
  testing::VideoInfo info;
  std::string read_error;
  std::vector<std::int64_t> pts;
  std::map<std::uint64_t, double> quality;
  const auto kept_at = [](std::int64_t at) {
    return at % 65536 == 0 && kept.count(static_cast<std::uint64_t>(at / 65536)) != 0;
  };
  ASSERT_TRUE(testing::read_video(
      video_path(), info, &read_error,
      [&](const testing::VideoFrame& f) {
        pts.push_back(f.pts);
        if (!kept_at(f.pts)) return;
        const auto tick = static_cast<std::uint64_t>(f.pts / 65536);
        quality[tick] = testing::psnr(testing::expected_picture(kept[tick], 1600, 1200), f.pixels);
      },
      kept_at))
      << read_error;
  EXPECT_EQ(info.width, 1600);
  EXPECT_EQ(info.height, 1200);
  EXPECT_EQ(av_cmp_q(info.sample_aspect, AVRational{1, 1}), 0) << "square pixels, 4:3";
  // One frame per tick, at the tick rate.
  EXPECT_EQ(av_cmp_q(info.frame_rate, AVRational{1193182, 65536}), 0);
  ASSERT_EQ(pts.size(), end_tick);
  EXPECT_EQ(pts.size(), 1887u);
  for (std::size_t k = 0; k < pts.size(); ++k) {
    EXPECT_EQ(pts[k], static_cast<std::int64_t>(k) * 65536) << "frame " << k;
  }
  EXPECT_EQ(info.stream_duration, static_cast<std::int64_t>(end_tick) * 65536);
  EXPECT_NEAR(static_cast<double>(info.container_duration) / AV_TIME_BASE, 103.644232, 0.001);
  ASSERT_EQ(quality.size(), kept.size());
  for (const auto& [tick, db] : quality) EXPECT_GE(db, 40.0) << "the frame from tick " << tick;
}

// What an editor and a player's timeline see: the eight scenes as chapters at their starts,
// a key frame at each, and key frames never more than 2 s apart.
TEST_F(WholeRunVideo, TheScenesAreChaptersAndKeyFramesAreAtMost2SecondsApart) {
  testing::VideoInfo info;
  std::string read_error;
  std::vector<std::int64_t> keys;
  ASSERT_TRUE(testing::read_video(
      video_path(), info, &read_error,
      [&](const testing::VideoFrame& f) {
        if (f.key) keys.push_back(f.pts);
      },
      [](std::int64_t) { return false; }))
      << read_error;
  ASSERT_EQ(info.chapters.size(), 8u);
  for (int scene = 1; scene <= demo::kSceneCount; ++scene) {
    SCOPED_TRACE(demo::scene_name(scene));
    const testing::VideoChapterRead& chapter = info.chapters[static_cast<std::size_t>(scene - 1)];
    const std::uint64_t start = demo::kSceneStartTicks[static_cast<std::size_t>(scene - 1)];
    EXPECT_EQ(chapter.title, demo::scene_name(scene));
    EXPECT_NEAR(chapter.start, services::tick_seconds(start), 0.001);
    EXPECT_TRUE(std::find(keys.begin(), keys.end(), static_cast<std::int64_t>(start) * 65536) !=
                keys.end())
        << "a key frame at tick " << start;
  }
  EXPECT_NEAR(info.chapters.back().end, 103.644232, 0.001);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), 0);
  for (std::size_t k = 1; k < keys.size(); ++k) {
    EXPECT_LE(static_cast<double>(keys[k] - keys[k - 1]) / 1193182.0, 2.0)
        << "after the key frame at " << keys[k - 1];
  }
  EXPECT_LE(static_cast<double>(1887 * 65536 - keys.back()) / 1193182.0, 2.0);
}

TEST_F(WholeRunVideo, ASeekAtAnyMomentGivesThePictureOnDisplayThen) {
  // Every picture as played from the start, then the frame a seek to each moment decodes, the
  // way ffmpeg -ss seeks: back to a key frame, then the first frame at or after the moment (up
  // to the last frame's start, 103.587 s).
  std::map<std::int64_t, std::vector<std::uint32_t>> played;
  const std::vector<double> moments = {0.0, 2.0, 4.0, 4.02, 37.5, 60.0, 88.8, 102.0, 103.58};
  const auto first_at_or_after = [](double seconds) {
    return static_cast<std::int64_t>(std::ceil(seconds * 1193182.0 / 65536.0 - 1e-9)) * 65536;
  };
  std::set<std::int64_t> wanted;
  for (const double m : moments) wanted.insert(first_at_or_after(m));
  testing::VideoInfo info;
  std::string read_error;
  ASSERT_TRUE(testing::read_video(
      video_path(), info, &read_error,
      [&](const testing::VideoFrame& f) {
        if (wanted.count(f.pts) != 0) played[f.pts] = f.pixels;
      },
      [&](std::int64_t pts) { return wanted.count(pts) != 0; }))
      << read_error;
  for (const double m : moments) {
    SCOPED_TRACE(m);
    testing::VideoFrame sought;
    ASSERT_TRUE(testing::seek_video(video_path(), m, sought, &read_error)) << read_error;
    const std::int64_t at = first_at_or_after(m);
    EXPECT_EQ(sought.pts, at) << "the tick on display then, or the next within 55 ms";
    EXPECT_TRUE(sought.pixels == played[at]);
  }
  // The grey opening is on display at 2 s.
  testing::VideoFrame two;
  ASSERT_TRUE(testing::seek_video(video_path(), 2.0, two, &read_error)) << read_error;
  ASSERT_TRUE(kept.count(0) != 0);
  EXPECT_GE(testing::psnr(testing::expected_picture(kept[0], 1600, 1200), two.pixels), 40.0);
}

}  // namespace
}  // namespace vortex::exporting
