// The spiral vortex and poem: the scene, and its calculations that do not touch the screen.
#pragma once

#include "demo/demo.h"
#include "demo/numeric.h"

namespace vortex::demo {

// The scene: the spiral vortex and the poem; from first_pass on, when the run resumes part-way
// through it.
void scene_spiral(Demo& d, int first_pass = 0);

namespace spiral {

// The angle the swarm turns through: 3 pi, stored as a single.
float turn_limit(float pi);
// The angle turned per pass: pi / 200, stored as a single.
float turn_step(float pi);

// Screen x of a point of the given radius and start angle after turning by angle.
float point_screen_x(float radius, float start_angle, float angle);
// Screen y: the vertical offset grows with the turning angle itself, so the swarm starts
// as a line and opens into an oval.
float point_screen_y(float radius, float start_angle, float angle);

// While the angle is still below pi / 5 (compared unrounded), the pass sets the frame
// counter back to 1.
bool counter_resets(float pi, float angle);

}  // namespace spiral

}  // namespace vortex::demo
