/*
 * Turns a palette-indexed screen into RGBA bytes and keeps copies of the pixels and palette last
 * converted, so an unchanged screen costs a comparison and no conversion.
 */
#include "platform/web/canvas_frame.h"

#include "gfx/display_colour.h"

namespace vortex::platform::web {

void screen_to_rgba(const gfx::Screen& screen, std::span<std::uint8_t, kRgbaBytes> rgba) {
  const std::array<gfx::Rgb, 256> colours = gfx::display_colours(screen.palette.entries);
  std::uint8_t* out = rgba.data();
  for (const std::uint8_t pixel : screen.pixels) {
    const gfx::Rgb& colour = colours[pixel];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    out[3] = 255;
    out += 4;
  }
}

bool CanvasFrame::update(const gfx::Screen& screen) {
  // Without made_, a first screen equal to the value-initialised copies would count as unchanged
  // and never be converted.
  if (made_ && screen.pixels == pixels_ && screen.palette.entries == entries_) return false;
  pixels_ = screen.pixels;
  entries_ = screen.palette.entries;
  made_ = true;
  screen_to_rgba(screen, rgba_);
  return true;
}

}  // namespace vortex::platform::web
