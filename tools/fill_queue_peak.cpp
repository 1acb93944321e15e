// Measures the flood fills of a whole headless run: each fill's start, colours and the most
// entries its pending-run queue held at once, and the peak over the run. Built by
// tools/fill_queue_peak.sh, which links the demo's calls of gfx::flood_fill to the wrapper
// below (ld --wrap), so the drawing code itself is measured unchanged.
#include <cstdio>
#include <vector>

#include "demo/demo.h"
#include "demo/sequence.h"
#include "gfx/run_queue.h"
#include "platform/headless_host.h"
#include "services/runtime.h"

namespace {

std::vector<vortex::gfx::RunEntry> storage(vortex::gfx::kRunQueueCapacity);
std::size_t fills = 0;
std::size_t run_peak = 0;

}  // namespace

// Stands in for vortex::gfx::flood_fill(Screen&, float, float, int, int) in the demo's objects.
extern "C" void __wrap__ZN6vortex3gfx10flood_fillERNS0_6ScreenEffii(vortex::gfx::Screen& screen,
                                                                    float x, float y, int paint,
                                                                    int border) {
  vortex::gfx::RunQueue queue(storage);
  vortex::gfx::flood_fill_with_queue(screen, x, y, paint, border, queue);
  ++fills;
  if (queue.peak_size() > run_peak) run_peak = queue.peak_size();
  std::printf("fill %zu at (%g, %g) paint %d border %d: queue peak %zu\n", fills,
              static_cast<double>(x), static_cast<double>(y), paint, border, queue.peak_size());
}

int main() {
  using namespace vortex;
  platform::HeadlessHost host;
  gfx::Screen screen;
  services::Runtime runtime(host, screen);
  demo::Demo demo(runtime);
  try {
    demo::run_sequence(demo, nullptr);
  } catch (const services::ProgramEnd&) {
  }
  std::printf("%zu fills in %llu ticks; largest queue use %zu of %zu entries\n", fills,
              static_cast<unsigned long long>(host.tick_count()), run_peak, gfx::kRunQueueCapacity);
  return 0;
}
