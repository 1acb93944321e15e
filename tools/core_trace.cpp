// The whole run on the virtual clock from the demo's core alone, its trace on the standard
// output line for line as `vortex --trace` prints it. It needs nothing but the C++ standard
// library, so that it builds for whatever machine a C++ compiler targets:
// scripts/check-architectures.sh builds it for other machines and compares their traces.
// The trace's CRC-32 is services::crc32 here, in place of the library's (export/crc.cpp); the lines
// are the trace writer's own (export/trace.cpp).
#include <cstdint>
#include <iostream>

#include "demo/run.h"
#include "export/crc.h"
#include "export/trace.h"
#include "platform/headless_host.h"
#include "services/crc32.h"

namespace vortex::exporting {

std::uint32_t pixels_crc(const gfx::Screen& screen) {
  return services::crc32(screen.pixels);
}

std::uint32_t palette_crc(const gfx::Screen& screen) {
  return services::crc32({screen.palette.entries[0].data(), 256 * 3});
}

}  // namespace vortex::exporting

int main() {
  vortex::platform::HeadlessHost host;
  vortex::demo::Run run(host);
  vortex::exporting::TraceWriter trace(std::cout);
  run.observe(&trace);
  const vortex::demo::RunOutcome outcome = run.play({.before = [&trace] { trace.open(); }});
  run.observe(nullptr);
  if (outcome.exit_status() != 0) {
    std::cerr << "core_trace: " << outcome.line() << '\n';
    return outcome.exit_status();
  }
  trace.finish(host.tick_count(), run.screen);
  return 0;
}
