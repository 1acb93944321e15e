/*
 * Maps format names and file extensions to VideoFormat, and converts between ticks and the frames
 * of a constant-rate video in whole-number arithmetic, so no rounding error builds up over a long
 * run.
 */
#include "export/video_format.h"

#include <cctype>

#include "services/ticks.h"

namespace vortex::exporting {
namespace {

using services::kTickDenominator;
using services::kTickNumerator;

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char may hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<VideoFormat> parse_video_format(const std::string& name) {
  const std::string n = lower(name);
  if (n == "mp4") return VideoFormat::mp4;
  if (n == "webm") return VideoFormat::webm;
  if (n == "mkv") return VideoFormat::mkv;
  return std::nullopt;
}

std::optional<VideoFormat> video_format_of(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a directory: "a.b/clip" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return parse_video_format(path.substr(dot + 1));
}

const char* video_format_name(VideoFormat format) {
  switch (format) {
    case VideoFormat::mp4:
      return "mp4";
    case VideoFormat::webm:
      return "webm";
    case VideoFormat::mkv:
      return "mkv";
  }
  return "?";
}

// Needs fps above 0, as it divides by it. At 30 fps, frame 30 falls at 18.2 ticks, giving tick 18.
std::uint64_t tick_at_frame(std::uint64_t k, int fps) {
  // The largest t with t * 65536 * fps <= k * 1193182.
  return k * kTickDenominator / (kTickNumerator * static_cast<std::uint64_t>(fps));
}

std::uint64_t constant_rate_frames(std::uint64_t ticks, int fps) {
  // Frames k with k / fps < ticks * 65536 / 1193182.
  const std::uint64_t numerator = ticks * kTickNumerator * static_cast<std::uint64_t>(fps);
  // Rounds up: 18 ticks at 30 fps span 29.66 frames, so 30 start before the end; 0 ticks give 0.
  return (numerator + kTickDenominator - 1) / kTickDenominator;
}

}  // namespace vortex::exporting
