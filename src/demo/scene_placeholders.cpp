// TEMPORARY: empty scenes so that the program links before the real scenes are merged.
// Delete this file when face.cpp and sweeps.cpp are in.
#include "demo/scenes.h"

namespace vortex::demo {

void scene_face(Demo&) {}
void scene_sweeps(Demo&) {}

void draw_face(Demo&) {}

}  // namespace vortex::demo
