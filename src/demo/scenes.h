// The start-up, the seven scenes and the subroutines they share.
#pragma once

#include "demo/demo.h"

namespace vortex::demo {

// Start-up, opening, the seven scenes in order, then end_program (throws ProgramEnd).
[[noreturn]] void run_demo(Demo& d);

// Start-up and opening: seed, graphics mode, pi, trap armed, grey hold, palette ramp, clear.
void start_up(Demo& d);

// Spiral vortex and poem; from first_pass on, when the run resumes part-way through it.
void scene_spiral(Demo& d, int first_pass = 0);
void scene_torus(Demo& d);                // rotating point torus
void scene_face(Demo& d);                 // face, corner boxes, blinking eyes
void scene_sweeps(Demo& d);               // ellipse sweeps and random lines
void scene_bath(Demo& d);                 // bath scene and credits
void scene_particles(Demo& d);            // falling and rising particles
[[noreturn]] void scene_finale(Demo& d);  // magnified letters; ends the program

// Defines, gives the handler to and enables the four Escape slots, as start-up does.
void arm_escape_trap(Demo& d);

// Paints the screen black and draws the face; reads pi.
void draw_face(Demo& d);

}  // namespace vortex::demo
