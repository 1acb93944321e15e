// The rotating point torus: the scene, and its calculations that do not touch the screen.
#pragma once

#include "demo/demo.h"
#include "demo/numeric.h"

namespace vortex::demo {

// The scene: the rotating point torus; from first_pass on, when the run resumes part-way
// through it.
void scene_torus(Demo& d, int first_pass = 0);

namespace torus {

// Entry i of the cosine and sine tables: the angle i / 1024 of a full turn, unrounded
// before the function, the result stored as a single.
float table_cosine(float i, float pi);
float table_sine(float i, float pi);

// Distance of the torus centre from the eye for a phase whose table sine is given:
// floor(600 - sine * 300).
float frame_distance(float sine);

// The phase of the next frame: phase + 10 as a long integer, MOD 1024.
float next_phase(float phase);

// Colour of a point at depth z: 255 - (z + distance)^2 * 0.000512 in double constants,
// stored as a single and clamped at 0.
float depth_shade(float z, float distance);

}  // namespace torus

}  // namespace vortex::demo
