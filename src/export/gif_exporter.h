// The whole run as one animated GIF, 320x200 pixels or another size, frame for frame on the
// virtual clock.
//
// One image per frame (see frame_recorder.h), coded as gif_frame_coder.h says, the frames
// coded in parallel as they close and written in their order, so that the file is the same
// whatever the number of threads. A frame from tick a to tick b waits
// round(time(b) * 100) - round(time(a) * 100) hundredths, so each frame starts within half a
// hundredth of its exact time and the delays add up to the length of the run; a tick that
// changes nothing adds its time to the frame shown. The animation loops (NETSCAPE2.0, loop
// count 0). Colour tables: see gif_colours.h. Use: see export.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/frame_recorder.h"
#include "export/gif_colours.h"
#include "export/gif_frame_coder.h"
#include "export/ordered_work.h"
#include "export/output_file.h"

namespace vortex::exporting {

// The size of the program's GIF unless another is asked for: 4:3 in pixels, so that viewers
// that ignore the pixel shape show the window's picture; each screen pixel 2 columns wide and
// 2 or 3 rows tall, every colour the palette's.
inline constexpr int kDefaultGifWidth = 640;
inline constexpr int kDefaultGifHeight = 480;

class GifExporter final : public Export {
 public:
  // A GIF at path of width x height pixels, each showing the screen pixel its centre falls
  // on, its frames coded on coding_threads threads besides the run's (none: on the run's).
  explicit GifExporter(std::string path, int width = gfx::kScreenWidth,
                       int height = gfx::kScreenHeight,
                       unsigned coding_threads = default_coding_threads());
  ~GifExporter() override;

  // One thread for each core, up to 16: the run itself takes little of a core, so on two
  // cores a pool of one would leave the other mostly idle.
  static unsigned default_coding_threads();

  // Path's target as the check before the run found it, held until the GIF is in place;
  // without one, open finds it.
  void hold_target(HeldTargetPtr held) { held_ = std::move(held); }

  void open() override;
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override;
  void finish(std::uint64_t end_tick, const gfx::Screen& screen) override;
  void commit() override;

 private:
  // A frame to code, shown from its start for delay hundredths, and its images once coded.
  struct FrameJob {
    std::shared_ptr<const Frame> before;  // null for the first frame
    std::shared_ptr<const Frame> frame;
    std::uint64_t delay = 0;
    CodedFrame coded;
  };

  // Gives the frame, for the ticks it shows, to the coders.
  void close_frame(const ShownFrame& shown);
  // Writes the coded frames in order: those done, or (all) every one.
  void write_coded(bool all);
  void write_bytes(const std::vector<std::uint8_t>& bytes);
  void write_final_file();
  void discard();

  GifGeometry geometry_;
  std::string path_;
  HeldTargetPtr held_;
  OutputFile out_;  // the final file, written at finish and put in place by commit
  bool opened_ = false;
  std::FILE* scratch_ = nullptr;  // the GIF with a table in every image; nameless
  FrameRecorder recorder_;
  PaletteTally palettes_;
  std::shared_ptr<const Frame> last_closed_;
  std::vector<GifFrameCoder> coders_;           // one per coding thread
  std::deque<std::unique_ptr<FrameJob>> jobs_;  // given to work_, not yet written
  std::size_t max_outstanding_;
  std::vector<std::uint8_t> block_;  // bytes going to the scratch file
  OrderedWork work_;                 // last: its threads end before what they use goes
};

}  // namespace vortex::exporting
