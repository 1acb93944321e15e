// Every scene of the sequence, one header each (the scene's entry and the parts its tests
// reach, in a namespace named after it), and the whole run of them.
#pragma once

#include "demo/bath.h"
#include "demo/demo.h"
#include "demo/face.h"
#include "demo/finale.h"
#include "demo/opening.h"
#include "demo/particles.h"
#include "demo/spiral.h"
#include "demo/sweeps.h"
#include "demo/torus.h"

namespace vortex::demo {

// Start-up, opening, the seven scenes in order, then end_program (throws ProgramEnd).
[[noreturn]] void run_demo(Demo& d);

}  // namespace vortex::demo
