// What the window opens with. Plain values that the program fills in from its command line;
// no SDL here, so the command line can hold them in builds without a window.
#pragma once

#include <cstdint>

#include "gfx/crt_look.h"

namespace vortex::platform {

enum class PixelAspect { four_by_three, square };

struct WindowSettings {
  bool fullscreen = false;
  int scale = 3;  // window of 320*scale x 240*scale (4:3) or 320*scale x 200*scale (square)
  PixelAspect aspect = PixelAspect::four_by_three;
  bool integer_scale = false;
  std::uint32_t x_window = 0;  // an existing X window to draw into, in its own size; 0: none
  double speed = 1.0;          // the tick clock runs at speed times the PC's 18.2 Hz
  bool osd = true;             // the on-screen display of the player's events
  gfx::Look look = gfx::Look::automatic;  // the monitor's look or the sharp picture
};

}  // namespace vortex::platform
