// The whole run as one animated GIF of 320x200 pixels, frame for frame on the virtual clock.
//
// One image per frame (see frame_recorder.h): the first frame and any frame whose palette
// changed cover the whole screen, every other frame only the rectangle that changed, drawn over
// the frame before (disposal "do not dispose"). A frame from tick a to tick b waits
// round(time(b) * 100) - round(time(a) * 100) hundredths, so each frame starts within half a
// hundredth of its exact time and the delays add up to the length of the run; a tick that
// changes nothing adds its time to the frame shown. The animation loops (NETSCAPE2.0, loop
// count 0). Colour tables: see gif_colours.h. Use: see export.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "export/export.h"
#include "export/frame_recorder.h"
#include "export/gif_colours.h"

struct GifFileType;
struct ColorMapObject;

namespace vortex::exporting {

// The longest wait one GIF image can carry; a longer frame goes on in 1x1 images.
inline constexpr std::uint64_t kMaxGifDelay = 65535;

class GifExporter final : public Export {
 public:
  explicit GifExporter(std::string path) : path_(std::move(path)) {}
  ~GifExporter() override;

  void open() override;
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override;
  void finish(std::uint64_t end_tick, const gfx::Screen& screen) override;

 private:
  // Writes the frame that shows from start.tick to end.
  void write_frame(const Frame& frame, const FrameStart& start, std::uint64_t end);
  void put_image(const Frame& frame, const Rect& rect, std::uint64_t delay);
  void write_final_file();
  void close_gif();
  void discard();
  void gif_failed(int code);
  static int write_scratch(GifFileType* gif, const unsigned char* data, int length);

  std::string path_;
  bool opened_ = false;
  std::FILE* scratch_ = nullptr;  // giflib's output; nameless, so it goes when closed
  GifFileType* gif_ = nullptr;
  ColorMapObject* colours_ = nullptr;
  int scratch_errno_ = 0;
  FrameRecorder recorder_;
  FrameStart pending_;  // the frame in recorder_.current(), written once its end is known
  PaletteTally palettes_;
  std::array<unsigned char, gfx::kScreenWidth> row_{};
};

}  // namespace vortex::exporting
