// The run as an animated GIF on the virtual clock: one frame per change of the picture,
// each shown for as long as the screen stood, in hundredths of a second.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gfx/screen.h"

struct GifFileType;

namespace vortex::exporting {

// Hundredths of a second from the start of the run to tick t, rounded to nearest: frame
// delays are differences of these, so the animation keeps to the tick clock overall.
std::uint64_t centiseconds_at(std::uint64_t t);

// A rectangle of the screen, inclusive of its first and exclusive of its last row and column.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// The smallest box holding every pixel that differs between a and b.
PixelBox changed_box(const std::array<std::uint8_t, gfx::kPixelCount>& a,
                     const std::array<std::uint8_t, gfx::kPixelCount>& b);

// Records frames into path, 320x200 with 8-bit colours (each 6-bit component v shown as
// round(v * 255 / 63)). The file is written under path + ".tmp" and renamed to path by
// finish; a recorder destroyed unfinished removes it. Throws ExportError on failure.
class GifRecorder {
 public:
  explicit GifRecorder(std::string path);
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // The counter has reached t: the screen as it stands was shown from tick t - 1 to t.
  void on_tick(std::uint64_t t, const gfx::Screen& screen);
  // The run ended at tick t_end on this screen, which is shown for one more tick.
  void finish(std::uint64_t t_end, const gfx::Screen& screen);

 private:
  using Pixels = std::array<std::uint8_t, gfx::kPixelCount>;
  using Entries = std::array<std::array<std::uint8_t, 3>, 256>;

  bool same_as_pending(const gfx::Screen& screen) const;
  void hold(const gfx::Screen& screen, std::uint64_t from);
  // Writes the pending picture, shown from its start to tick `until`.
  void write_pending(std::uint64_t until);
  void fail(const std::string& what, int gif_error);
  void close_file();

  std::string path_;
  std::string temporary_;
  GifFileType* gif_ = nullptr;
  bool have_pending_ = false;
  Pixels pending_pixels_{};
  Entries pending_palette_{};
  std::uint64_t pending_from_ = 0;
  bool wrote_any_ = false;
  Pixels shown_pixels_{};  // what the animation shows after the frames written so far
  Entries shown_palette_{};
  Entries global_palette_{};
};

}  // namespace vortex::exporting
