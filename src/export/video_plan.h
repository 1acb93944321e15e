// How many threads and frames a video export takes: the pictures are converted on a few
// threads beside the run's and handed to the encoder in their order, with a few frames in hand
// between the two; an encoder whose threads each hold frames of their own gets a few threads,
// so that the memory it takes follows the picture's size and not the number of cores.
#pragma once

#include <cstddef>

namespace vortex::exporting {

struct VideoPlan {
  unsigned converters = 0;         // threads converting pictures (0: on the run's thread)
  std::size_t frames_in_hand = 1;  // converted or being converted, not yet encoded
  int encoder_threads = 0;         // the encoder's threads (0: as many as it chooses)
};

// frame_bytes: one frame of the encoder's pixel format; cores: those this process may use;
// threads_hold_frames: as the codec's row says (video_codecs.h).
VideoPlan video_plan(std::size_t frame_bytes, unsigned cores, bool threads_hold_frames);

}  // namespace vortex::exporting
