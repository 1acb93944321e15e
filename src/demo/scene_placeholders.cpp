// TEMPORARY: empty scenes so that the program links before the real scenes are merged.
// Delete this file when spiral.cpp, torus.cpp, face.cpp, sweeps.cpp, bath.cpp, particles.cpp
// and finale.cpp are in.
#include "demo/scenes.h"

namespace vortex::demo {

void scene_bath(Demo&) {}
void scene_particles(Demo&) {}

void scene_finale(Demo& d) {
  d.clear_screen();
  d.end_program();
}


}  // namespace vortex::demo
