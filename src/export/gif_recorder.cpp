/*
 * Records screens as a GIF through giflib, one image for each run of identical screens. A screen
 * is held as pending until a different one arrives, because its delay goes before its pixels in
 * the file. write_pending compares it with the picture last written and stores the changed
 * rectangle. The output grows in a temporary file that finish closes and renames to the real path;
 * errors are thrown as ExportError, and the destructor clears up a recording that did not get that
 * far.
 */
#include "export/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "export/display_colour.h"
#include "export/export_error.h"

namespace vortex::exporting {

namespace {

using Entries = std::array<std::array<std::uint8_t, 3>, 256>;

std::vector<GifColorType> display_colours(const Entries& entries) {
  std::vector<GifColorType> colours(256);
  for (std::size_t i = 0; i < 256; ++i) {
    colours[i].Red = display_intensity(entries[i][0]);
    colours[i].Green = display_intensity(entries[i][1]);
    colours[i].Blue = display_intensity(entries[i][2]);
  }
  return colours;
}

// Owns a giflib colour map for the duration of one call.
struct ColourMap {
  // giflib copies the colours into its own map, so the temporary vector may go at the end of this
  // expression. It accepts only power-of-two sizes, which 256 meets.
  explicit ColourMap(const Entries& entries)
      : map(GifMakeMapObject(256, display_colours(entries).data())) {}
  ~ColourMap() { GifFreeMapObject(map); }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
  ColorMapObject* map;
};

}  // namespace

// Rounds the time since the start, not the length of a tick, so that differences of two results do
// not build up an error. Ticks 1, 2 and 3 give 5, 11 and 16, hence delays of 5, 6 and 5.
std::uint64_t centiseconds_at(std::uint64_t t) {
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(t) * 6553600.0 / 1193182.0));
}

PixelBox changed_box(const std::array<std::uint8_t, gfx::kPixelCount>& a,
                     const std::array<std::uint8_t, gfx::kPixelCount>& b) {
  // The box starts inside out so that the first difference sets all four sides. right and bottom
  // are exclusive: a lone change at x 5, y 7 gives 5 to 6 and 7 to 8.
  PixelBox box{gfx::kScreenWidth, gfx::kScreenHeight, 0, 0};
  for (int y = 0; y < gfx::kScreenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * gfx::kScreenWidth;
    for (int x = 0; x < gfx::kScreenWidth; ++x) {
      if (a[row + static_cast<std::size_t>(x)] == b[row + static_cast<std::size_t>(x)]) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box.empty() ? PixelBox{} : box;
}

GifRecorder::GifRecorder(std::string path) : path_(std::move(path)), temporary_(path_ + ".tmp") {
  // Opened here rather than by giflib, so that the file gets the usual permissions.
  const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) throw ExportError("cannot write '" + path_ + "': " + std::strerror(errno));
  int error = 0;
  gif_ = EGifOpenFileHandle(fd, &error);
  // The destructor does not run when a constructor throws, so the temporary file has to be removed
  // here.
  if (gif_ == nullptr) {
    ::close(fd);
    std::remove(temporary_.c_str());
    throw ExportError("cannot write '" + path_ + "': " + GifErrorString(error));
  }
  // Graphic control extensions, which carry the delays, belong to GIF89a. The version is written
  // with the screen descriptor, so it must be set before that.
  EGifSetGifVersion(gif_, true);
}

// A null gif_ means finish already took the handle over and dealt with the temporary file itself.
GifRecorder::~GifRecorder() {
  if (gif_ == nullptr) return;
  close_file();
  std::remove(temporary_.c_str());
}

bool GifRecorder::same_as_pending(const gfx::Screen& screen) const {
  return have_pending_ && screen.pixels == pending_pixels_ &&
         screen.palette.entries == pending_palette_;
}

void GifRecorder::hold(const gfx::Screen& screen, std::uint64_t from) {
  pending_pixels_ = screen.pixels;
  pending_palette_ = screen.palette.entries;
  pending_from_ = from;
  have_pending_ = true;
}

void GifRecorder::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  if (same_as_pending(screen)) return;
  // A screen seen at tick t counts as shown from t - 1; the test for 0 keeps the unsigned value
  // from wrapping. Changes seen at ticks 1 and 4 span 0 to 3, a delay of 16 hundredths.
  const std::uint64_t from = t == 0 ? 0 : t - 1;
  if (have_pending_) write_pending(from);
  hold(screen, from);
}

// A last screen that differs from the pending one starts at t_end, and the final write runs to
// t_end + 1, so it still gets one tick. Without any earlier tick, this screen alone makes the GIF.
void GifRecorder::finish(std::uint64_t t_end, const gfx::Screen& screen) {
  if (!same_as_pending(screen)) {
    if (have_pending_) write_pending(t_end);
    hold(screen, t_end);
  }
  write_pending(t_end + 1);
  int error = 0;
  GifFileType* gif = gif_;
  // Cleared before closing because giflib frees the handle, and the destructor must not close it
  // again. Had write_pending thrown above, gif_ would still be set and the destructor would clean
  // up.
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) != GIF_OK) {
    std::remove(temporary_.c_str());
    throw ExportError("cannot write '" + path_ + "': " + GifErrorString(error));
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    std::remove(temporary_.c_str());
    throw ExportError("cannot write '" + path_ + "': rename failed");
  }
}

void GifRecorder::write_pending(std::uint64_t until) {
  // The first image's palette becomes the global table, and the screen descriptor has to come
  // before any image.
  if (!wrote_any_) {
    global_palette_ = pending_palette_;
    const ColourMap global(global_palette_);
    if (EGifPutScreenDesc(gif_, gfx::kScreenWidth, gfx::kScreenHeight, 8, 0, global.map) !=
        GIF_OK) {
      fail("screen descriptor", gif_->Error);
    }
  }
  // A change of palette recolours the whole picture, so it takes a whole frame.
  PixelBox box{0, 0, gfx::kScreenWidth, gfx::kScreenHeight};
  if (wrote_any_ && pending_palette_ == shown_palette_) {
    box = changed_box(shown_pixels_, pending_pixels_);
    // An image needs at least one pixel, so an unchanged picture is stood for by its top left one.
    if (box.empty()) box = {0, 0, 1, 1};
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  const std::uint64_t delay = centiseconds_at(until) - centiseconds_at(pending_from_);
  // The GIF delay field has 16 bits.
  control.DelayTime = static_cast<int>(std::min<std::uint64_t>(delay, 65535));
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
      GIF_OK) {
    fail("frame delay", gif_->Error);
  }

  // With a null map the image uses the global table, which spares 768 bytes of local colours.
  const bool local = pending_palette_ != global_palette_;
  const ColourMap colours(pending_palette_);
  const int width = box.right - box.left;
  if (EGifPutImageDesc(gif_, box.left, box.top, width, box.bottom - box.top, false,
                       local ? colours.map : nullptr) != GIF_OK) {
    fail("frame", gif_->Error);
  }
  // giflib expects exactly as many lines of this width as the descriptor announced. Each starts
  // box.left pixels into a full screen row.
  for (int y = box.top; y < box.bottom; ++y) {
    GifPixelType* row =
        pending_pixels_.data() + static_cast<std::size_t>(y) * gfx::kScreenWidth + box.left;
    if (EGifPutLine(gif_, row, width) != GIF_OK) fail("frame", gif_->Error);
  }
  // Kept for the next comparison: with disposal off, this is what a viewer has on screen once the
  // image is drawn.
  shown_pixels_ = pending_pixels_;
  shown_palette_ = pending_palette_;
  wrote_any_ = true;
}

void GifRecorder::fail(const std::string& what, int gif_error) {
  throw ExportError("cannot write '" + path_ + "': " + what + ": " + GifErrorString(gif_error));
}

// The close error is dropped because the destructor calls this, and an exception leaving a
// destructor would end the program.
void GifRecorder::close_file() {
  int error = 0;
  EGifCloseFile(gif_, &error);
  gif_ = nullptr;
}

}  // namespace vortex::exporting
