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
  c.particles = d.particles;
  c.random = d.rt.random;
  c.trap_armed = d.rt.trap.slot(services::kFirstTrapSlot).enabled;
  return c;
}

void restore(Demo& d, const Checkpoint& c) {
  // d.screen refers to the runtime's own screen, so this overwrites that picture in place.
  d.screen = c.screen;
  d.state = c.state;
  d.particles = c.particles;
  d.rt.random = c.random;
  d.rt.pacing.resume_wait_calls(c.wait_calls);
  d.rt.trap = services::KeyTrap{};
  if (c.trap_armed) arm_escape_trap(d);
}

int Timeline::scene_at(std::uint64_t t) const {
  // A scene counts as begun at its very start tick.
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

Timeline scene_table_timeline() {
  Timeline timeline;
  std::copy(kSceneStartTicks.begin(), kSceneStartTicks.end(), timeline.scene_starts.begin());
  timeline.end = kRunTicks;
  return timeline;
}

CheckpointTable CheckpointTable::starting() {
  CheckpointTable table;
  // The scenes' starts and the end are the whole run's from the first: the scene table's.
  table.timeline_ = scene_table_timeline();
  services::VirtualClock clock;
  auto screen = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(clock, *screen);
  auto demo = std::make_unique<Demo>(*runtime);
  // The first step of the run is the first of scene 1: its start is the state before any.
  table.add(capture(*demo, Position{1, 0}));
  return table;
}

void CheckpointTable::add(const Checkpoint& c) {
  // Drops the repeated run start in a table made by starting. record clears its table first, so
  // there the same state is kept.
  if (checkpoints_.size() == 1 && c.position == Position{1, 0}) return;
  if (c.position.pass == 0) {
    const auto scene = static_cast<std::size_t>(c.position.scene - 1);
    // Taken before the push, so the size is the index the new state is about to get.
    scene_index_[scene] = checkpoints_.size();
    timeline_.scene_starts[scene] = c.tick;
  }
  checkpoints_.push_back(c);
}

void CheckpointTable::finish(std::uint64_t end, std::uint64_t waits) {
  timeline_.end = end;
  timeline_.waits = waits;
  complete_ = true;
}

Timeline CheckpointTable::record_each(const SavedHook& on_saved) {
  services::VirtualClock clock;
  auto screen = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(clock, *screen);
  auto demo = std::make_unique<Demo>(*runtime);
  Timeline timeline;
  int scene = 1;
  const auto save = [&](Position position) { on_saved(capture(*demo, position)); };
  demo->on_pass = [&](int pass) {
    if (pass > 0 && pass % kPassesBetweenCheckpoints == 0) save(Position{scene, pass});
  };
  try {
    run_sequence(*demo, [&](int begun) {
      scene = begun;
      timeline.scene_starts[static_cast<std::size_t>(begun - 1)] = clock.tick_count();
      save(Position{begun, 0});
    });
  } catch (const services::ProgramEnd&) {
  }
  timeline.end = clock.tick_count();
  timeline.waits = runtime->pacing.wait_calls();
  return timeline;
}

CheckpointTable CheckpointTable::record(const SavedHook& on_saved) {
  CheckpointTable table;
  const Timeline ran = record_each([&](const Checkpoint& c) {
    table.add(c);
    if (on_saved) on_saved(c);
  });
  table.finish(ran.end, ran.waits);
  return table;
}

const CheckpointTable& CheckpointTable::whole_run() {
  // If record throws, the table stays uninitialised and the next call records again.
  static const CheckpointTable table = record();
  return table;
}

const Checkpoint& CheckpointTable::before(std::uint64_t tick) const {
  // The first with the counter at tick or beyond, then the one before it.
  const auto later = std::find_if(checkpoints_.begin(), checkpoints_.end(),
                                  [tick](const Checkpoint& c) { return c.tick >= tick; });
  // With states at ticks 0, 40 and 90, tick 90 gives the one at 40 and tick 91 the one at 90. The
  // table must not be empty.
  return later == checkpoints_.begin() ? checkpoints_.front() : *std::prev(later);
}

bool CheckpointTable::has_scene_start(int scene) const {
  // Index 0 belongs to scene 1 alone, so for the others it means not added yet. Without this check
  // scene_start would hand out the start of the run for them.
  return scene == 1 || scene_index_[static_cast<std::size_t>(scene - 1)] > 0;
}

const Checkpoint& CheckpointTable::scene_start(int scene) const {
  return checkpoints_[scene_index_[static_cast<std::size_t>(scene - 1)]];
}

}  // namespace vortex::demo
