// Where the 320x200 picture goes in a window of a given size, and how it is enlarged. Pure
// arithmetic, no display.
#pragma once

#include <string>

#include "gfx/picture_scaler.h"
#include "platform/sdl/window_settings.h"

namespace vortex::platform {

using gfx::Size;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct PictureGeometry {
  Rect picture;        // in output pixels, centred; the rest of the output is black
  int prescale_x = 1;  // whole-multiple enlargement done first, nearest neighbour
  int prescale_y = 1;
  // The picture is exactly the prescaled screen: no filtered stage follows.
  bool whole_multiples = false;
  bool operator==(const PictureGeometry&) const = default;
};

// The window opened for a scale: 320 * scale by 240 * scale for 4:3, by 200 * scale square.
Size window_size(PixelAspect aspect, int scale);

// The smallest window: 320x240.
inline constexpr Size kMinimumWindow{320, 240};

// The window a run opens, and the line that says why it is not the one asked for.
struct WindowChoice {
  Size size;
  std::string note;  // empty when the window is as asked
};

// The window for --scale, --aspect and --integer-scale on a display whose usable area is
// usable. A window never opens larger than that area: the largest scale that fits, at least
// 1. With integer_scale the window is the whole-multiple picture chosen as full screen
// chooses it (the pair whose pixel shape comes closest to the aspect's), among the pairs no
// wider than the scale's window that fit the area; when its shape is not the aspect's the
// note says so.
WindowChoice choose_window(PixelAspect aspect, int scale, bool integer_scale, Size usable);

// The picture for an output of the given size. Without integer_scale it is the largest
// rectangle of the aspect's shape that fits (4:3, or 8:5 for square pixels), and the prescale
// is the largest whole multiple of the screen on each axis that fits inside it, at least 1
// (the rest is made up by filtered scaling). With integer_scale the picture is a whole
// multiple on each axis, the pair whose pixel shape comes closest to the aspect's (1.2 or 1
// times as tall as wide), the larger picture among equals; an output smaller than the screen
// gets the fitted picture.
PictureGeometry picture_geometry(Size output, PixelAspect aspect, bool integer_scale);

}  // namespace vortex::platform
