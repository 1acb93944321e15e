#include "export/video_plan.h"

#include <algorithm>

namespace vortex::exporting {
namespace {

// The frames in hand may take this much; more would only wait for the encoder.
constexpr std::size_t kInHandBytes = std::size_t{64} << 20;
// The encoder's frames: beyond this its threads are limited (each holds frames of its own).
constexpr std::size_t kEncoderBytes = std::size_t{600} << 20;
// About how many frames the encoder holds per thread, and besides its threads.
constexpr std::size_t kFramesPerEncoderThread = 4;
constexpr std::size_t kEncoderFramesBesides = 16;

}  // namespace

VideoPlan video_plan(std::size_t frame_bytes, unsigned cores) {
  VideoPlan plan;
  frame_bytes = std::max<std::size_t>(frame_bytes, 1);
  cores = std::max(cores, 1u);
  // A conversion takes a small part of an encoding: a few threads keep up with it.
  plan.converters = cores == 1 ? 0 : std::min(cores - 1, 3u);
  plan.frames_in_hand =
      std::clamp<std::size_t>(kInHandBytes / frame_bytes, 2, std::size_t{plan.converters} * 2 + 2);
  const std::size_t budget_frames = kEncoderBytes / frame_bytes;
  if (budget_frames < kEncoderFramesBesides + kFramesPerEncoderThread * cores * 3 / 2) {
    const std::size_t threads =
        budget_frames > kEncoderFramesBesides
            ? (budget_frames - kEncoderFramesBesides) / kFramesPerEncoderThread
            : 0;
    plan.encoder_threads = static_cast<int>(std::clamp<std::size_t>(threads, 2, 64));
  }
  return plan;
}

}  // namespace vortex::exporting
