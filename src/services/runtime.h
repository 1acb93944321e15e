// The runtime services of one run: generator, trap, pacing and the orderly end.
#pragma once

#include "gfx/screen.h"
#include "services/clock.h"
#include "services/host.h"
#include "services/key_trap.h"
#include "services/random.h"

namespace vortex::services {

// Thrown by end_program; the run unwinds to its caller, which restores the display and
// exits with status 0.
struct ProgramEnd {};

class Runtime {
 public:
  Runtime(Host& host, gfx::Screen& screen);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void escape_trap() { trap.escape_trap(); }
  // Marks the program as ending (no handler runs from here on), tells the observer, and
  // unwinds the run with ProgramEnd.
  [[noreturn]] void end_program();

  Host& host;
  gfx::Screen& screen;
  Random random;
  KeyTrap trap;
  Pacing pacing;
};

}  // namespace vortex::services
