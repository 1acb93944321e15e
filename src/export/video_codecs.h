// How each video format is written: its container, its codec and the codec's settings, one row
// of a table per format.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <utility>
#include <vector>

#include "export/video_format.h"

namespace vortex::exporting {

struct VideoCodec {
  VideoFormat format;
  const char* muxer;        // FFmpeg's name of the container
  const char* encoder;      // and of the codec's encoder
  AVPixelFormat pixels;     // what the encoder is given
  bool plans_at_tick_rate;  // with one frame per picture, tell the encoder the ticks' rate
  // Each of the encoder's threads codes a frame of its own, holding its pictures: their
  // number is limited (video_plan.h).
  bool threads_hold_frames;
  // Options of the encoder (FFmpeg's names), in the order they are given.
  std::vector<std::pair<const char*, const char*>> options;
  // The container's options for a stream that cannot seek (written straight); null for none.
  const char* streaming_flags;
};

// The row of format.
const VideoCodec& video_codec(VideoFormat format);

}  // namespace vortex::exporting
