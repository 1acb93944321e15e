#include "export/video_key_frames.h"

#include "services/ticks.h"

namespace vortex::exporting {
namespace {

// 36 ticks: 1.977 s, the most ticks within 2 s.
constexpr std::int64_t kKeyGapTicks = 36;

}  // namespace

std::int64_t key_frame_gap(int fps) {
  if (fps <= 0) return kKeyGapTicks * static_cast<std::int64_t>(services::kTickNumerator);
  return 2 * static_cast<std::int64_t>(fps);
}

std::int64_t frame_time_of_tick(std::uint64_t t, int fps) {
  const std::uint64_t units = t * services::kTickNumerator;
  if (fps <= 0) return static_cast<std::int64_t>(units);
  const std::uint64_t scaled = units * static_cast<std::uint64_t>(fps);
  return static_cast<std::int64_t>((scaled + services::kTickDenominator - 1) /
                                   services::kTickDenominator);
}

KeyFrames::KeyFrames(const std::vector<VideoChapter>& chapters, int fps)
    : gap_(key_frame_gap(fps)) {
  for (const VideoChapter& chapter : chapters)
    must_.push_back(frame_time_of_tick(chapter.start, fps));
}

bool KeyFrames::next(std::int64_t start) {
  bool key = !any_ || start - last_key_ >= gap_;
  // A chapter that starts with this frame, or since the frame before (where a frame of a
  // variable rate began before the chapter and shows into it).
  for (; next_must_ < must_.size() && must_[next_must_] <= start; ++next_must_) key = true;
  if (key) {
    any_ = true;
    last_key_ = start;
  }
  return key;
}

}  // namespace vortex::exporting
