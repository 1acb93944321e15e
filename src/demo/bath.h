// The bath and credits: the scene, and its picture subroutines with the scene variables they
// read.
#pragma once

#include "demo/demo.h"

namespace vortex::demo {

// The scene: the tub with its floating figure, the zigzags beside "*dzz*", the credits.
void scene_bath(Demo& d);

namespace bath {

// Set by the scene just before each call of the subroutines below.
struct BathState {
  float fade_colour = 0.0f;  // loop variable of the fade loops, colour of every zigzag
  float zigzag_dx = 0.0f;
  float zigzag_dy = 0.0f;
  float figure_colour = 0.0f;
};

// Six solid lines in fade_colour, every end point offset by (zigzag_dx, zigzag_dy).
void draw_zigzag(Demo& d, const BathState& s);

// The stick figure lying in the tub, in figure_colour after clamping it at 0 (written back).
void draw_floating_figure(Demo& d, BathState& s);

}  // namespace bath

}  // namespace vortex::demo
