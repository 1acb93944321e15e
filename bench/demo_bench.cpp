// The whole demo on the headless host, from start-up to the end of the finale.
#include <memory>

#include "bench_support.h"
#include "demo/run.h"
#include "platform/headless_host.h"

namespace vortex::bench {
namespace {

void run_demo_headless(benchmark::State& state) {
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    platform::HeadlessHost host;
    auto run = std::make_unique<demo::Run>(host);
    const demo::RunOutcome outcome = run->play();
    if (!outcome.ended_well()) state.SkipWithError(outcome.line().c_str());
    ticks = host.tick_count();
    keep(run->screen.pixels.data());
  }
  state.counters["ticks"] = static_cast<double>(ticks);
}
BENCHMARK(run_demo_headless)->Name("run_demo/headless")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortex::bench
