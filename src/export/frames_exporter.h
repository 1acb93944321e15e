// The whole run as numbered PNG pictures, one per frame (see frame_recorder.h), listed for a
// video encoder.
//
// DIR/tick-NNNNNN.png is the frame that shows from tick N on (N in six digits, zero-padded),
// 320x200 indexed with the 5:6 pixel shape recorded. DIR/frames.txt lists the pictures in the
// concat format of ffmpeg: a comment line, then for each frame `file 'tick-NNNNNN.png'` and
// `duration S`, its seconds on display, rounded the way the GIF delays are (frame_times.h) but
// to microseconds. Each picture is named once: naming the last again, as was once needed for
// its duration to count, makes the demuxer count it twice. A video at the 4:3 shape, in exact
// 5x6 blocks with square pixels, 25 frames a second, lasting the run to the nearest 1/25 s:
//
//   ffmpeg -f concat -i DIR/frames.txt -vf "scale=1600:1200:flags=neighbor,setsar=1"
//   -pix_fmt yuv420p out.mp4
//
// (vortex --video writes such a video itself, faster.)
//
// DIR is created when missing. The pictures and the list are written into a private
// directory inside DIR and moved into DIR by finish, the list last (output_file.h,
// OutputDirectory): until then DIR keeps what it had, same-named pictures included. A failure,
// or a run that is not finished, removes only what the export made. Pictures in DIR that this
// run does not write are left as they are.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "export/export.h"
#include "export/frame_recorder.h"
#include "export/output_file.h"

namespace vortex::exporting {

// "tick-000073.png" for tick 73.
std::string frame_file_name(std::uint64_t tick);

// Microseconds as seconds with six decimals: 54925 -> "0.054925".
std::string seconds_text(std::uint64_t microseconds);

class FramesExporter final : public Export {
 public:
  // dir is the directory DIR.
  explicit FramesExporter(std::string dir) : dir_(std::move(dir)) {}
  ~FramesExporter() override;

  void open() override;
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override;
  void finish(std::uint64_t end_tick, const gfx::Screen& screen) override;
  void commit() override;

 private:
  void write_picture(std::uint64_t tick, const gfx::Screen& screen);
  void write_duration(std::uint64_t start, std::uint64_t end);
  void discard();

  std::string dir_;
  bool opened_ = false;
  OutputDirectory set_;
  OutputFile list_;  // frames.txt, a member of set_; declared after it, so it goes first
  FrameRecorder recorder_;
};

}  // namespace vortex::exporting
