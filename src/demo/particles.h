// The particle scene: 500 particles fall and settle around two stick figures, then burst
// upward. Its parts are its own: the tests watch it through the screen and the waits.
#pragma once

#include "demo/demo.h"

namespace vortex::demo {

// The scene: the falling and rising particles.
void scene_particles(Demo& d);

}  // namespace vortex::demo
