// The state of a run at the places it can be resumed from, saved during one whole run on a
// virtual clock, so that any moment can be reached again at once: restore the latest state
// saved before it and fast-forward from there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/sequence.h"
#include "gfx/screen.h"
#include "services/random.h"

namespace vortex::demo {

// Everything a step reads that an earlier step left: the screen with its palette and text
// state, the demo variables (and the particles' own), the generator, the trap, the tick
// counter and the count of waits. The rest of what a scene uses it sets itself before reading
// it.
struct Checkpoint {
  Position position;
  std::uint64_t tick = 0;
  std::uint64_t wait_calls = 0;
  gfx::Screen screen;
  DemoState state;
  ParticleLocals particles;
  services::Random random;
  bool trap_armed = false;
};
// States are handed between two instances of the program as bytes (the page's worker).
static_assert(std::is_trivially_copyable_v<Checkpoint>);

// The run's state now, to be resumed at position; the counter is the host's.
Checkpoint capture(const Demo& d, Position position);
// Puts the state back (the host's counter is the caller's to set): the trap is armed afresh
// if it was, with nothing pending.
void restore(Demo& d, const Checkpoint& checkpoint);

// Where the scenes begin and the run ends, in ticks of a whole run, and its count of waits
// (known once the run is recorded; the starts and the end are known before).
struct Timeline {
  std::array<std::uint64_t, kSceneCount> scene_starts{};
  std::uint64_t end = 0;
  std::uint64_t waits = 0;

  // The scene in progress at tick t: the last to have begun by then.
  int scene_at(std::uint64_t t) const;
  // The ticks scene 1 to 8 lasts, from its start to the next one's or the end.
  std::uint64_t scene_ticks(int scene) const;
};

// The scenes' starts and the end as the scene table gives them, known before any run (the
// count of waits is not).
Timeline scene_table_timeline();

// Passes of a scene that can resume part-way (the spiral, the torus, the particles) between
// two saved states: about 1 ms of fast-forwarding through the spiral natively, 10 ms in the
// browser, where extended precision is done in software. 262 states of 89 KB.
inline constexpr int kPassesBetweenCheckpoints = 5;

class CheckpointTable {
 public:
  using SavedHook = std::function<void(const Checkpoint&)>;

  // Runs the whole demo once on the virtual clock (about a tenth of a second), saving the
  // state at each scene start and at every kPassesBetweenCheckpoints-th pass of the scenes
  // that can resume part-way; on_saved is told each state as it is saved. A stop request ends
  // it as it ends a run (StopRequested).
  static CheckpointTable record(const SavedHook& on_saved = nullptr);
  // The same run keeping none of the states: on_saved is told each one in the order of the
  // run, the run's start first, and may throw to end the run there. Returns the run's
  // timeline, its count of waits included.
  static Timeline record_each(const SavedHook& on_saved);
  // The whole run recorded once for the process, when first asked for: the states of a run
  // that starts later than the opening without a watcher to seek (headless).
  static const CheckpointTable& whole_run();
  // The table of a run whose states are saved elsewhere (by record, in another instance of
  // the program): only the state as the run begins, until add and finish fill it.
  static CheckpointTable starting();
  // The next state saved by record, in the order of the run; the first is the one the table
  // starts with and is skipped.
  void add(const Checkpoint& checkpoint);
  // Every state has been added; the run ends at tick end, after waits waits.
  void finish(std::uint64_t end, std::uint64_t waits = 0);
  bool complete() const { return complete_; }

  // The latest state saved with the counter below tick, from which a run on the virtual clock
  // first reaches tick exactly as a whole run does; the start of the run for tick 0. In a
  // table still being filled, the latest of those added so far.
  const Checkpoint& before(std::uint64_t tick) const;
  // The state as scene 1 to 8 begins, once added.
  const Checkpoint& scene_start(int scene) const;
  bool has_scene_start(int scene) const;
  const Timeline& timeline() const { return timeline_; }
  const std::vector<Checkpoint>& checkpoints() const { return checkpoints_; }

 private:
  std::vector<Checkpoint> checkpoints_;  // in the order of the run
  std::array<std::size_t, kSceneCount> scene_index_{};
  Timeline timeline_;
  bool complete_ = false;
};

}  // namespace vortex::demo
