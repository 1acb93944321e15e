/*
 * Connects the key trap to the host when a run is set up, and ends that run by throwing
 * ProgramEnd.
 */
#include "services/runtime.h"

namespace vortex::services {

Runtime::Runtime(Host& host_in, gfx::Screen& screen_in)
    : host(host_in), screen(screen_in), pacing(host_in, trap, screen_in) {
  host.connect_keys(trap);
}

void Runtime::end_program() {
  trap.mark_ending();
  if (pacing.observer() != nullptr) pacing.observer()->on_end(host.tick_count(), screen);
  throw ProgramEnd{};
}

}  // namespace vortex::services
