// Where a video's key frames go, so that editors cut and players seek well: one at the start
// of every chapter (each scene), and never more than 2 s after the one before. Times are in
// the codec's units: 1/1193182 s (tick t at 65536 t) without a rate, frames with one.
#pragma once

#include <cstdint>
#include <vector>

#include "export/video_format.h"

namespace vortex::exporting {

// The most a key frame may follow the one before: 36 ticks (1.98 s), or 2 s of frames at a
// rate.
std::int64_t key_frame_gap(int fps);

// The time of the first frame at or after tick t: 65536 t without a rate; at fps frames a
// second, the first frame k with k / fps >= t * 65536 / 1193182.
std::int64_t frame_time_of_tick(std::uint64_t t, int fps);

class KeyFrames {
 public:
  // Key frames at the chapters' starts and at most key_frame_gap(fps) apart.
  KeyFrames(const std::vector<VideoChapter>& chapters, int fps);

  // Whether the frame starting at start is a key frame; frames are told in order, each once.
  bool next(std::int64_t start);

 private:
  std::vector<std::int64_t> must_;  // the chapters' starts, ascending
  std::size_t next_must_ = 0;
  std::int64_t gap_;
  bool any_ = false;
  std::int64_t last_key_ = 0;
};

}  // namespace vortex::exporting
