#include "app/headless_ticks.h"

#include <memory>
#include <sstream>

#include "app/session.h"
#include "platform/headless_host.h"

namespace vortex::app {

std::vector<std::uint64_t> headless_scene_ticks() {
  platform::HeadlessHost host;
  auto session = std::make_unique<Session>(host);
  std::vector<std::uint64_t> starts;
  std::ostringstream err;
  session->play([&](int) { starts.push_back(host.tick_count()); }, err);
  starts.push_back(host.tick_count());
  std::vector<std::uint64_t> ticks;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) ticks.push_back(starts[i + 1] - starts[i]);
  return ticks;
}

}  // namespace vortex::app
