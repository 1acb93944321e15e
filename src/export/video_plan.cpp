#include "export/video_plan.h"

#include <algorithm>

namespace vortex::exporting {
namespace {

// Two threads convert faster than any encoder here codes (a conversion is about a tenth of
// an H.264 frame's coding and far less of the others').
constexpr unsigned kMostConverters = 2;
// Threads of an encoder that holds frames per thread: beyond four the H.264 encoder gains
// little at these sizes and each one adds several frames; pictures larger than this get two.
constexpr int kMostEncoderThreads = 4;
constexpr std::size_t kLargeFrameBytes = std::size_t{32} << 20;

}  // namespace

VideoPlan video_plan(std::size_t frame_bytes, unsigned cores, bool threads_hold_frames) {
  VideoPlan plan;
  cores = std::max(cores, 1u);
  plan.converters = std::min(cores - 1, kMostConverters);
  // One frame for each converting thread and the one being encoded.
  plan.frames_in_hand = plan.converters + 1;
  if (threads_hold_frames) {
    // The encoder's own choice would be half as many again as the cores.
    const int most = frame_bytes > kLargeFrameBytes ? 2 : kMostEncoderThreads;
    plan.encoder_threads = std::clamp(static_cast<int>(cores * 3 / 2), 1, most);
  }
  return plan;
}

}  // namespace vortex::exporting
