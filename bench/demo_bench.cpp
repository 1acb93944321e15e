// The whole demo on the headless host, from start-up to the end of the finale.
#include <memory>
#include <sstream>

#include "app/session.h"
#include "bench_support.h"
#include "platform/headless_host.h"

namespace vortex::bench {
namespace {

void run_demo_headless(benchmark::State& state) {
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    platform::HeadlessHost host;
    auto session = std::make_unique<app::Session>(host);
    std::ostringstream err;
    if (session->play(nullptr, err) != 0) state.SkipWithError(err.str().c_str());
    ticks = host.tick_count();
    keep(session->screen.pixels.data());
  }
  state.counters["ticks"] = static_cast<double>(ticks);
}
BENCHMARK(run_demo_headless)->Name("run_demo/headless")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortex::bench
