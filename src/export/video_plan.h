// How many threads and frames a video export takes, from the picture's size and the cores:
// the pictures are converted on a few threads beside the run's and handed to the encoder in
// their order, with a bounded number of frames in hand between the two; the encoder's own
// threads are limited where their frames would make the memory grow with the cores.
#pragma once

#include <cstddef>

namespace vortex::exporting {

struct VideoPlan {
  unsigned converters = 1;         // threads converting pictures (0: on the run's thread)
  std::size_t frames_in_hand = 2;  // converted or being converted, not yet encoded
  int encoder_threads = 0;         // the encoder's threads (0: as many as it chooses)
};

// frame_bytes: one frame of the encoder's pixel format; cores: those this process may use.
VideoPlan video_plan(std::size_t frame_bytes, unsigned cores);

}  // namespace vortex::exporting
