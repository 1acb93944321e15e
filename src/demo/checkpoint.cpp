#include "demo/checkpoint.h"

#include <algorithm>
#include <memory>

#include "demo/scenes.h"
#include "services/runtime.h"
#include "services/virtual_clock.h"

namespace vortex::demo {

Checkpoint capture(const Demo& d, Position position) {
  Checkpoint c;
  c.position = position;
  c.tick = d.rt.host.tick_count();
  c.wait_calls = d.rt.pacing.wait_calls();
  c.screen = d.screen;
  c.state = d.state;
  c.random = d.rt.random;
  c.trap_armed = d.rt.trap.slot(services::kFirstTrapSlot).enabled;
  return c;
}

void restore(Demo& d, const Checkpoint& c) {
  d.screen = c.screen;
  d.state = c.state;
  d.rt.random = c.random;
  d.rt.pacing.resume_wait_calls(c.wait_calls);
  d.rt.trap = services::KeyTrap{};
  if (c.trap_armed) arm_escape_trap(d);
}

int Timeline::scene_at(std::uint64_t t) const {
  int scene = 1;
  for (int k = 2; k <= kSceneCount; ++k) {
    if (scene_starts[static_cast<std::size_t>(k - 1)] <= t) scene = k;
  }
  return scene;
}

std::uint64_t Timeline::scene_ticks(int scene) const {
  const auto at = static_cast<std::size_t>(scene - 1);
  return (scene < kSceneCount ? scene_starts[at + 1] : end) - scene_starts[at];
}

CheckpointTable CheckpointTable::record() {
  CheckpointTable table;
  services::VirtualClock clock;
  auto screen = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(clock, *screen);
  auto demo = std::make_unique<Demo>(*runtime);
  int scene = 1;
  demo->on_pass = [&](int pass) {
    if (pass > 0 && pass % kPassesBetweenCheckpoints == 0) {
      table.checkpoints_.push_back(capture(*demo, Position{scene, pass}));
    }
  };
  try {
    run_sequence(*demo, [&](int begun) {
      scene = begun;
      table.scene_index_[static_cast<std::size_t>(begun - 1)] = table.checkpoints_.size();
      table.timeline_.scene_starts[static_cast<std::size_t>(begun - 1)] = clock.tick_count();
      table.checkpoints_.push_back(capture(*demo, Position{begun, 0}));
    });
  } catch (const services::ProgramEnd&) {
  }
  table.timeline_.end = clock.tick_count();
  table.timeline_.waits = runtime->pacing.wait_calls();
  return table;
}

const CheckpointTable& CheckpointTable::whole_run() {
  static const CheckpointTable table = record();
  return table;
}

const Checkpoint& CheckpointTable::before(std::uint64_t tick) const {
  // The first with the counter at tick or beyond, then the one before it.
  const auto later = std::find_if(checkpoints_.begin(), checkpoints_.end(),
                                  [tick](const Checkpoint& c) { return c.tick >= tick; });
  return later == checkpoints_.begin() ? checkpoints_.front() : *std::prev(later);
}

const Checkpoint& CheckpointTable::scene_start(int scene) const {
  return checkpoints_[scene_index_[static_cast<std::size_t>(scene - 1)]];
}

}  // namespace vortex::demo
