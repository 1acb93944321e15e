// Whether the video driver SDL settled on shows anything: with no display to reach, SDL falls
// back on drivers that draw into memory, and a run there would play unseen.
#pragma once

#include <string_view>

namespace vortex::platform {

// True for SDL's drivers without a display ("offscreen", "dummy").
bool draws_off_screen(std::string_view driver);

// A driver is usable when it shows a display, or when it was asked for by name in
// SDL_VIDEODRIVER (a comma-separated list, any letter case), as tests and capture runs do.
bool driver_acceptable(std::string_view driver, std::string_view requested);

}  // namespace vortex::platform
