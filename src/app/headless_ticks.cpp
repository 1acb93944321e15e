/*
 * Plays the run once on a headless host, notes the tick count as each scene starts and once more
 * at the end, and returns the differences between neighbouring counts.
 */
#include "app/headless_ticks.h"

#include <memory>

#include "demo/run.h"
#include "platform/headless_host.h"

namespace vortex::app {

std::vector<std::uint64_t> headless_scene_ticks() {
  platform::HeadlessHost host;
  auto run = std::make_unique<demo::Run>(host);
  std::vector<std::uint64_t> starts;
  run->play({.on_scene = [&](int) { starts.push_back(host.tick_count()); }});
  starts.push_back(host.tick_count());
  std::vector<std::uint64_t> ticks;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) ticks.push_back(starts[i + 1] - starts[i]);
  return ticks;
}

}  // namespace vortex::app
