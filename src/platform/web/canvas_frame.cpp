#include "platform/web/canvas_frame.h"

#include "export/display_colour.h"

namespace vortex::platform::web {

void screen_to_rgba(const gfx::Screen& screen, std::span<std::uint8_t, kRgbaBytes> rgba) {
  std::array<std::array<std::uint8_t, 4>, 256> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& entry = screen.palette.entries[i];
    colours[i] = {exporting::display_intensity(entry[0]), exporting::display_intensity(entry[1]),
                  exporting::display_intensity(entry[2]), 255};
  }
  std::uint8_t* out = rgba.data();
  for (const std::uint8_t pixel : screen.pixels) {
    const auto& colour = colours[pixel];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    out[3] = colour[3];
    out += 4;
  }
}

bool CanvasFrame::update(const gfx::Screen& screen) {
  if (made_ && screen.pixels == pixels_ && screen.palette.entries == entries_) return false;
  pixels_ = screen.pixels;
  entries_ = screen.palette.entries;
  made_ = true;
  screen_to_rgba(screen, rgba_);
  return true;
}

}  // namespace vortex::platform::web
