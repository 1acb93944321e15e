// The picture the page's canvas shows: the screen's pixels looked up in its palette as RGBA
// bytes in canvas order, remade only when the pixels or the palette changed.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gfx/screen.h"

namespace vortex::platform::web {

inline constexpr int kRgbaBytes = gfx::kPixelCount * 4;

// Pixel i becomes bytes 4i to 4i+3: red, green, blue of its palette entry, each 6-bit component
// v shown as round(v * 255 / 63), and alpha 255.
void screen_to_rgba(const gfx::Screen& screen, std::span<std::uint8_t, kRgbaBytes> rgba);

class CanvasFrame {
 public:
  // Remakes the RGBA picture from the screen unless its pixels and palette are those of the
  // picture already made. Returns whether it did.
  bool update(const gfx::Screen& screen);

  const std::uint8_t* rgba() const { return rgba_.data(); }
  // The screen the picture was made from (its pixels and palette entries).
  const std::array<std::uint8_t, gfx::kPixelCount>& pixels() const { return pixels_; }
  const gfx::PaletteEntries& entries() const { return entries_; }

 private:
  std::array<std::uint8_t, gfx::kPixelCount> pixels_{};
  gfx::PaletteEntries entries_{};
  bool made_ = false;
  std::array<std::uint8_t, kRgbaBytes> rgba_{};
};

}  // namespace vortex::platform::web
