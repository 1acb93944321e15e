// Seeks: the state saved before a tick put back and the run fast-forwarded to the tick, for
// the farthest fast-forward of each stretch between two saved states (the worst seeks), and
// the one whole run that saves them.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "bench_support.h"
#include "demo/checkpoint.h"
#include "demo/seek.h"
#include "services/runtime.h"

namespace vortex::bench {
namespace {

const demo::CheckpointTable& table() {
  static const demo::CheckpointTable t = demo::CheckpointTable::record();
  return t;
}

struct Landed {};

// Lands and stops: the player host of a seek measured on its own.
class LandingHost final : public demo::PlayerHost {
 public:
  std::uint64_t tick_count() override { return ticks_; }
  void idle(const gfx::Screen&) override { ++ticks_; }
  std::optional<demo::SeekRequest> take_request() override { return std::nullopt; }
  void set_tick(std::uint64_t t) override {
    ticks_ = t;
    throw Landed{};
  }
  void show(const gfx::Screen&) override {}
  bool paused() const override { return true; }

 private:
  std::uint64_t ticks_ = 0;
};

void seek_to(benchmark::State& state, std::uint64_t tick) {
  LandingHost player;
  demo::SeekHost host(player);
  auto screen = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(host, *screen);
  auto d = std::make_unique<demo::Demo>(*runtime);
  for (auto _ : state) {
    try {
      demo::play_seekable(*d, host, table(), {tick, 0}, nullptr);
    } catch (const Landed&) {
    }
    keep(screen->pixels.data());
  }
  state.counters["from"] = static_cast<double>(table().before(tick).tick);
}

// The farthest seek of each stretch: to the tick where the next saved state is taken, and
// after the last one to the run's last tick (a seek goes no farther: the run's end is the
// program's).
void register_worst_seeks() {
  const auto& saved = table().checkpoints();
  for (std::size_t i = 0; i < saved.size(); ++i) {
    const std::uint64_t tick =
        i + 1 < saved.size() ? saved[i + 1].tick : table().timeline().end - 1;
    if (tick == saved[i].tick) continue;
    const std::string name = "seek/scene" + std::to_string(saved[i].position.scene) + "_pass" +
                             std::to_string(saved[i].position.pass) + "_to_" + std::to_string(tick);
    benchmark::RegisterBenchmark(name.c_str(), [tick](benchmark::State& s) {
      seek_to(s, tick);
    })->Unit(benchmark::kMillisecond);
  }
}

void record_checkpoints(benchmark::State& state) {
  for (auto _ : state) {
    demo::CheckpointTable t = demo::CheckpointTable::record();
    benchmark::DoNotOptimize(t.checkpoints().data());
  }
}
BENCHMARK(record_checkpoints)->Name("seek/record_checkpoints")->Unit(benchmark::kMillisecond);

const bool registered = (register_worst_seeks(), true);

}  // namespace
}  // namespace vortex::bench
