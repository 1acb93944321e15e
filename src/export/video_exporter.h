// The whole run as a video, written with FFmpeg's libraries, frame for frame on the virtual
// clock: the frames of the run (frame_recorder.h) as pictures (video_picture.h) through the
// codec and the container (video_muxer.h, video_codecs.h) into the one output writer.
//
// The container and codec follow the format (from the file's extension, or given):
//   mp4   H.264 (libx264), 4:2:0, CRF 14, preset veryfast, tuned for PSNR, chroma QP offset
//         -4, no B-frames, BT.709 tags; timestamps in units of 1/1193182 s (exact: tick t is
//         65536 t units)
//   webm  VP9 (libvpx), 4:2:0, constant quality 24; timestamps in milliseconds
//   mkv   FFV1, lossless RGB; timestamps in milliseconds
// By default the video has one frame per tick, at the tick rate of 1193182 / 65536 frames a
// second: frame k shows the picture on display during tick k, from k * 65536 / 1193182 s
// (rounded to the container's unit), a constant rate every player, editor and seek expects.
// One frame per picture instead (per_picture): every frame of the run (see frame_recorder.h)
// is one video frame that starts at its tick's time and the last ends with the run. With a
// rate of N frames a second, output frame k shows the picture on display at k / N s, up to the
// last instant before the end of the run.
//
// Each screen pixel becomes a block of the output: 1600x1200 (5x6 blocks) by default; another
// size is filled by the sharp enlargement of the window (gfx/picture_scaler.h). The display
// aspect is 4:3 whatever the size: square pixels for a 4:3 size, otherwise the sample aspect
// that gives 4:3.
//
// Everything goes through the one output writer: a file is written in place in its temporary
// (the muxer seeks back in it, to fill in sizes and put the mp4's index at the end) and put
// under its name at commit; the standard output, a FIFO or a device is written straight as
// the run goes, mp4 then in fragments.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "export/export.h"
#include "export/frame_recorder.h"
#include "export/output_file.h"
#include "export/video_format.h"
#include "export/video_plan.h"

namespace vortex::exporting {

class VideoExporter final : public Export {
 public:
  // held: path's target as the check before the run found it; null to find it at open.
  VideoExporter(std::string path, VideoSettings settings, HeldTargetPtr held = nullptr);
  ~VideoExporter() override;

  void open() override;
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override;
  void finish(std::uint64_t end_tick, const gfx::Screen& screen) override;
  void commit() override;

  // The threads and frames a video of these settings takes on this machine.
  static VideoPlan plan_of(const VideoSettings& settings);

  // Told each frame's tick as it is encoded, for a progress line.
  void set_progress(std::function<void(std::uint64_t tick)> progress) {
    progress_ = std::move(progress);
  }

 private:
  struct Coding;
  // Encodes the frame for the ticks it shows.
  void write_frame(const ShownFrame& shown);
  void fail_with(const std::string& reason);

  std::string path_;
  HeldTargetPtr held_;
  VideoSettings settings_;
  std::unique_ptr<Coding> coding_;  // from open to finish
  OutputFile out_;                  // the video as it is written, in place at commit
  FrameRecorder recorder_;
  bool opened_ = false;
  std::function<void(std::uint64_t)> progress_;
};

}  // namespace vortex::exporting
