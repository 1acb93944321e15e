#include "export/gif_exporter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/frame_times.h"
#include "export/output_file.h"

namespace vortex::exporting {
namespace {

void set_colours(ColorMapObject& map, const PaletteEntries& palette) {
  const ColourTable table = colour_table(palette);
  for (int i = 0; i < 256; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 3;
    map.Colors[i] = {table[at], table[at + 1], table[at + 2]};
  }
}

}  // namespace

GifExporter::~GifExporter() {
  discard();
  if (colours_ != nullptr) GifFreeMapObject(colours_);
}

int GifExporter::write_scratch(GifFileType* gif, const GifByteType* data, int length) {
  auto* self = static_cast<GifExporter*>(gif->UserData);
  const std::size_t written =
      std::fwrite(data, 1, static_cast<std::size_t>(length), self->scratch_);
  if (written != static_cast<std::size_t>(length) && self->scratch_errno_ == 0) {
    self->scratch_errno_ = errno != 0 ? errno : EIO;
  }
  return static_cast<int>(written);
}

void GifExporter::open() {
  if (opened_) fail(path_, "the export is already in use");
  check();
  opened_ = true;
  const std::string& path = path_;
  // The frames go into a scratch file without a name until the end; the file itself is
  // written only then.
  OutputTarget target;
  std::string reason;
  if (find_output_target(path, &target, &reason)) scratch_ = open_scratch(target, &reason);
  if (scratch_ == nullptr) {
    fail(path, reason);
    discard();
    return check();
  }
  int code = 0;
  gif_ = EGifOpen(this, write_scratch, &code);
  if (gif_ == nullptr) {
    gif_failed(code);
    discard();
    return check();
  }
  EGifSetGifVersion(gif_, true);
  if (colours_ == nullptr) colours_ = GifMakeMapObject(256, nullptr);
  if (colours_ == nullptr) {
    fail(path, std::strerror(ENOMEM));
    discard();
    return check();
  }
  // The global table written here is a stand-in; the final copy replaces it.
  static const GifByteType kLoopForever[3] = {1, 0, 0};
  if (EGifPutScreenDesc(gif_, gfx::kScreenWidth, gfx::kScreenHeight, 8, 0, colours_) == GIF_ERROR ||
      EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    gif_failed(gif_->Error);
    discard();
  }
  check();
}

void GifExporter::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  check();
  if (gif_ == nullptr) return;
  const std::optional<FrameStart> start = recorder_.observe(t, screen);
  if (!start) return;
  if (recorder_.frame_count() > 1) write_frame(recorder_.previous(), pending_, start->tick);
  pending_ = *start;
  if (!ok()) {
    discard();  // the first failure stops the export
    return check();
  }
}

void GifExporter::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (gif_ == nullptr && ok()) fail("cannot write the GIF: the export is not open");
  if (ok()) {
    if (recorder_.empty()) pending_ = *recorder_.observe(end_tick, screen);
    write_frame(recorder_.current(), pending_, std::max(end_tick, recorder_.last_tick_seen()));
  }
  close_gif();
  if (ok()) write_final_file();
  if (!ok()) {
    discard();
    return check();
  }
  std::fclose(scratch_);
  scratch_ = nullptr;
}

void GifExporter::write_frame(const Frame& frame, const FrameStart& start, std::uint64_t end) {
  std::uint64_t delay = frame_delay_centiseconds(start.tick, end);
  put_image(frame, start.rect, std::min(delay, kMaxGifDelay));
  delay -= std::min(delay, kMaxGifDelay);
  for (; delay > 0 && ok(); delay -= std::min(delay, kMaxGifDelay)) {
    put_image(frame, {0, 0, 1, 1}, std::min(delay, kMaxGifDelay));
  }
}

void GifExporter::put_image(const Frame& frame, const Rect& rect, std::uint64_t delay) {
  if (!ok()) return;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(delay);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  set_colours(*colours_, frame.palette);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
      EGifPutImageDesc(gif_, rect.x, rect.y, rect.width, rect.height, false, colours_) ==
          GIF_ERROR) {
    return gif_failed(gif_->Error);
  }
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::uint8_t* source =
        frame.pixels.data() + static_cast<std::size_t>(y) * gfx::kScreenWidth + rect.x;
    std::copy(source, source + rect.width, row_.begin());
    if (EGifPutLine(gif_, row_.data(), rect.width) == GIF_ERROR) return gif_failed(gif_->Error);
  }
  palettes_.count(frame.palette);
}

void GifExporter::write_final_file() {
  if (std::fflush(scratch_) != 0 || std::ferror(scratch_) != 0 ||
      std::fseek(scratch_, 0, SEEK_SET) != 0) {
    return fail(path_, std::strerror(errno));
  }
  OutputFile out;
  std::string error;
  if (!out.open(path_, &error)) return fail(error);
  std::string reason;
  if (!copy_with_global_table(scratch_, out.stream(), colour_table(palettes_.most_used()),
                              &reason) &&
      std::ferror(out.stream()) == 0) {
    return fail(path_, reason);
  }
  if (!out.commit(&error)) fail(error);
}

void GifExporter::close_gif() {
  if (gif_ == nullptr) return;
  int code = 0;
  if (EGifCloseFile(gif_, &code) == GIF_ERROR) gif_failed(code);
  gif_ = nullptr;
  if (scratch_errno_ != 0) fail(path_, std::strerror(scratch_errno_));
}

void GifExporter::discard() {
  if (gif_ != nullptr) {
    int code = 0;
    EGifCloseFile(gif_, &code);
    gif_ = nullptr;
  }
  if (scratch_ != nullptr) std::fclose(scratch_);
  scratch_ = nullptr;
}

void GifExporter::gif_failed(int code) {
  fail(path_, scratch_errno_ != 0 ? std::strerror(scratch_errno_) : GifErrorString(code));
}

}  // namespace vortex::exporting
