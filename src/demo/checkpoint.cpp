#include "demo/checkpoint.h"

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>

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
  d.screen = c.screen;
  d.state = c.state;
  d.particles = c.particles;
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

CheckpointTable CheckpointTable::starting() {
  CheckpointTable table;
  // The scenes' starts and the end are the whole run's from the first: the scene table's.
  std::copy(kSceneStartTicks.begin(), kSceneStartTicks.end(), table.timeline_.scene_starts.begin());
  table.timeline_.end = kRunTicks;
  services::VirtualClock clock;
  auto screen = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(clock, *screen);
  auto demo = std::make_unique<Demo>(*runtime);
  // The first step of the run is the first of scene 1: its start is the state before any.
  table.add(capture(*demo, Position{1, 0}));
  return table;
}

void CheckpointTable::add(const Checkpoint& c) {
  if (checkpoints_.size() == 1 && c.position == Position{1, 0}) return;
  if (c.position.pass == 0) {
    const auto scene = static_cast<std::size_t>(c.position.scene - 1);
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

CheckpointTable CheckpointTable::record(const SavedHook& on_saved) {
  CheckpointTable table = starting();
  table.checkpoints_.clear();
  services::VirtualClock clock;
  auto screen = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(clock, *screen);
  auto demo = std::make_unique<Demo>(*runtime);
  int scene = 1;
  const auto save = [&](Position position) {
    table.add(capture(*demo, position));
    if (on_saved) on_saved(table.checkpoints_.back());
  };
  demo->on_pass = [&](int pass) {
    if (pass > 0 && pass % kPassesBetweenCheckpoints == 0) save(Position{scene, pass});
  };
  try {
    run_sequence(*demo, [&](int begun) {
      scene = begun;
      save(Position{begun, 0});
    });
  } catch (const services::ProgramEnd&) {
  }
  table.finish(clock.tick_count(), runtime->pacing.wait_calls());
  return table;
}

namespace {

// The process's whole run, recorded once: on a thread of its own when begun early, else by
// the first caller (the future then deferred).
struct WholeRun {
  std::mutex mutex;
  std::shared_future<CheckpointTable> table;
};

WholeRun& the_whole_run() {
  static WholeRun whole;
  return whole;
}

std::shared_future<CheckpointTable> whole_run_future(std::launch how) {
  WholeRun& whole = the_whole_run();
  const std::lock_guard<std::mutex> lock(whole.mutex);
  if (!whole.table.valid()) {
    try {
      whole.table = std::async(how, [] { return CheckpointTable::record(); }).share();
    } catch (const std::system_error&) {
      whole.table =
          std::async(std::launch::deferred, [] { return CheckpointTable::record(); }).share();
    }
  }
  return whole.table;
}

}  // namespace

void CheckpointTable::begin_whole_run() {
  whole_run_future(std::launch::async);
}

const CheckpointTable& CheckpointTable::whole_run() {
  // The shared state lives as long as the process's own future, so the table outlives the copy.
  return whole_run_future(std::launch::deferred).get();
}

const Checkpoint& CheckpointTable::before(std::uint64_t tick) const {
  // The first with the counter at tick or beyond, then the one before it.
  const auto later = std::find_if(checkpoints_.begin(), checkpoints_.end(),
                                  [tick](const Checkpoint& c) { return c.tick >= tick; });
  return later == checkpoints_.begin() ? checkpoints_.front() : *std::prev(later);
}

bool CheckpointTable::has_scene_start(int scene) const {
  return scene == 1 || scene_index_[static_cast<std::size_t>(scene - 1)] > 0;
}

const Checkpoint& CheckpointTable::scene_start(int scene) const {
  return checkpoints_[scene_index_[static_cast<std::size_t>(scene - 1)]];
}

}  // namespace vortex::demo
