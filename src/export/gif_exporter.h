// The whole run as one animated GIF, 320x200 pixels or another size, frame for frame on the
// virtual clock.
//
// One image per frame (see frame_recorder.h). The first covers the whole picture; every other
// covers only the smallest rectangle holding the pixels whose colour changed, drawn over the
// frame before (disposal "do not dispose"), and is coded either with every pixel's colour or
// with the pixels that keep their colour free to be transparent, whichever is smaller. A frame
// that changes no colour (only palette indices) is one transparent pixel. A frame from tick a to
// tick b waits round(time(b) * 100) - round(time(a) * 100) hundredths, so each frame starts within
// half a hundredth of its exact time and the delays add up to the length of the run; a tick that
// changes nothing adds its time to the frame shown. The animation loops (NETSCAPE2.0, loop
// count 0). Colour tables: see gif_colours.h. Use: see export.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/frame_recorder.h"
#include "export/gif_colours.h"
#include "export/gif_lzw.h"
#include "export/output_file.h"

namespace vortex::exporting {

// The longest wait one GIF image can carry; a longer frame goes on in 1x1 images.
inline constexpr std::uint64_t kMaxGifDelay = 65535;

class GifExporter final : public Export {
 public:
  // A GIF at path of width x height pixels, each showing the screen pixel its centre falls on.
  explicit GifExporter(std::string path, int width = gfx::kScreenWidth,
                       int height = gfx::kScreenHeight);
  ~GifExporter() override;

  void open() override;
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override;
  void finish(std::uint64_t end_tick, const gfx::Screen& screen) override;
  void commit() override;

 private:
  void write_frame(const ShownFrame& shown);
  void put_frame_image(const Frame& frame, std::uint64_t delay);
  void put_still_image(std::uint64_t delay);
  void put_image(const Rect& rect, const GifColourTable& table, int transparent,
                 std::uint64_t delay, const std::vector<std::uint8_t>& data);
  const GifColourTable& table_for(const PaletteEntries& palette);
  void write_bytes(const std::vector<std::uint8_t>& bytes);
  void write_final_file();
  void discard();

  int width_;
  int height_;
  std::vector<int> columns_;  // the screen column each output column shows
  std::vector<int> rows_;     // the screen row each output row shows
  std::string path_;
  OutputFile out_;  // the final file, written at finish and put in place by commit
  bool opened_ = false;
  std::FILE* scratch_ = nullptr;  // the GIF with a table in every image; nameless
  FrameRecorder recorder_;
  PaletteTally palettes_;
  PaletteEntries table_palette_{};
  GifColourTable table_;
  bool have_table_ = false;
  std::uint64_t images_ = 0;
  std::vector<std::uint32_t> canvas_;  // the colour each screen pixel shows so far, 0xRRGGBB
  std::vector<std::uint32_t> shown_;   // the same for the frame being written
  std::vector<std::uint8_t> entries_;  // the table entries of an image's pixels
  std::vector<std::uint8_t> free_;     // which of them may be coded as transparent
  std::vector<std::uint8_t> fixed_;    // the entries chosen for them in one coding
  std::vector<std::uint8_t> coded_;    // an image's LZW data, the smallest found
  std::vector<std::uint8_t> trial_;    // another coding of it
  std::vector<std::uint8_t> block_;    // bytes going to the scratch file
  LzwEncoder lzw_;
};

// The source pixel that output pixel i of `target` shows, of `source` pixels: the one its
// centre falls on.
constexpr int nearest_source(int i, int source, int target) {
  return static_cast<int>((2 * static_cast<long long>(i) + 1) * source / (2LL * target));
}

}  // namespace vortex::exporting
