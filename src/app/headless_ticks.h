// The ticks each scene takes on the virtual clock, the yardstick of a real-time run.
#pragma once

#include <cstdint>
#include <vector>

namespace vortex::app {

// Element scene - 1 holds the ticks of scene 1 to 8 in a whole headless run.
std::vector<std::uint64_t> headless_scene_ticks();

}  // namespace vortex::app
