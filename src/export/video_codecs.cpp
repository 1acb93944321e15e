#include "export/video_codecs.h"

#include <array>

namespace vortex::exporting {

const VideoCodec& video_codec(VideoFormat format) {
  static const std::array<VideoCodec, 3> kCodecs{{
      // H.264, tuned for the exact picture: measured against it without psychovisual
      // trade-offs (PSNR), CRF 14, finer steps for chroma, where the colour edges between
      // blocks lie; frames in presentation order (no B-frames), so that the track's length is
      // the last frame's end. Streamed in fragments.
      {VideoFormat::mp4,
       "mp4",
       "libx264",
       AV_PIX_FMT_YUV420P,
       true,
       true,
       {{"preset", "veryfast"},
        {"tune", "psnr"},
        {"crf", "14"},
        {"x264-params", "chroma-qp-offset=-4"},
        {"bf", "0"}},
       "frag_keyframe+empty_moov+default_base_moof"},
      // VP9 at constant quality 24 (no target bit rate).
      {VideoFormat::webm,
       "webm",
       "libvpx-vp9",
       AV_PIX_FMT_YUV420P,
       false,
       false,
       {{"b", "0"}, {"crf", "24"}, {"deadline", "good"}, {"cpu-used", "5"}, {"row-mt", "1"}},
       nullptr},
      // FFV1, lossless RGB, every frame a key frame.
      {VideoFormat::mkv,
       "matroska",
       "ffv1",
       AV_PIX_FMT_BGR0,
       false,
       false,
       {{"level", "3"}, {"slices", "24"}, {"slicecrc", "1"}, {"g", "1"}},
       nullptr},
  }};
  for (const VideoCodec& codec : kCodecs) {
    if (codec.format == format) return codec;
  }
  return kCodecs[0];
}

}  // namespace vortex::exporting
