// What a video export is asked for: its format and size, and how its frames fall on the run's
// ticks. Plain values, without FFmpeg: the program reads them from the command line before it
// loads the video module (video_module.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vortex::exporting {

enum class VideoFormat { mp4, webm, mkv };

// The format a file name's extension names (.mp4, .webm, .mkv, in any case), or none.
std::optional<VideoFormat> video_format_of(const std::string& path);
std::optional<VideoFormat> parse_video_format(const std::string& name);
const char* video_format_name(VideoFormat format);

inline constexpr int kDefaultVideoWidth = 1600;
inline constexpr int kDefaultVideoHeight = 1200;

// A chapter of the video (a scene), in ticks from the video's start, named as the scene is.
struct VideoChapter {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // after start
  std::string title;
  bool operator==(const VideoChapter&) const = default;
};

struct VideoSettings {
  VideoFormat format = VideoFormat::mp4;
  int width = kDefaultVideoWidth;
  int height = kDefaultVideoHeight;
  // 0: one video frame per tick, at the tick rate, each exact; or, per_picture, one video
  // frame per frame of the run, at its exact time
  int fps = 0;
  bool per_picture = false;
  bool crt_look = false;  // the monitor's look (gfx/crt_look.h) instead of the sharp picture
  // In order, each starting where the one before ends; a key frame starts each.
  std::vector<VideoChapter> chapters;
};

// Where output frame k of a constant-rate video falls: the last tick t with
// t * 65536 / 1193182 <= k / fps, the tick whose picture is on display at that instant.
std::uint64_t tick_at_frame(std::uint64_t k, int fps);
// The number of frames of a constant-rate video of a run of `ticks` ticks: those starting
// before its end.
std::uint64_t constant_rate_frames(std::uint64_t ticks, int fps);

}  // namespace vortex::exporting
