// The screen and runtime services of one run on a host, kept after the run so that callers
// can look at what it left.
#pragma once

#include <iosfwd>

#include "demo/demo.h"
#include "demo/sequence.h"
#include "gfx/screen.h"
#include "services/host.h"
#include "services/runtime.h"

namespace vortex::app {

class Session {
 public:
  explicit Session(services::Host& host) : runtime(host, screen), demo(runtime) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs start-up, the scenes and the end. Returns 0 once end_program has run (the normal
  // end or Escape), 1 after a run-time error or a failed export, whose one line goes to err.
  int play(const demo::SceneHook& on_scene, std::ostream& err);

  gfx::Screen screen;
  services::Runtime runtime;
  demo::Demo demo;
};

}  // namespace vortex::app
