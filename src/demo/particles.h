// The particle scene: 500 particles fall and settle around two stick figures, then burst
// upward. Its parts are its own: the tests watch it through the screen and the waits.
#pragma once

#include "demo/demo.h"
#include "demo/particle_locals.h"

namespace vortex::demo {

// The scene: the falling and rising particles, from its start or from a pass it announced
// (Demo::pass_begins) on.
void scene_particles(Demo& d, int first_pass = 0);

}  // namespace vortex::demo
