// Start-up and the opening: the state every scene assumes, then the grey screen held four
// seconds and the palette ramp.
#pragma once

#include "demo/demo.h"

namespace vortex::demo {

// The scene: seed, graphics mode, pi, trap armed, grey hold, palette ramp, clear.
void start_up(Demo& d);

// Defines, gives the handler to and enables the four Escape slots, as start-up does.
void arm_escape_trap(Demo& d);

}  // namespace vortex::demo
