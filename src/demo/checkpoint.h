// The state of a run at the places it can be resumed from, saved during one whole run on a
// virtual clock, so that any moment can be reached again at once: restore the latest state
// saved before it and fast-forward from there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/sequence.h"
#include "gfx/screen.h"
#include "services/random.h"

namespace vortex::demo {

// Everything a step reads that an earlier step left: the screen with its palette and text
// state, the demo variables, the generator, the trap, the tick counter and the count of
// waits. The rest of what a scene uses it sets itself before reading it.
struct Checkpoint {
  Position position;
  std::uint64_t tick = 0;
  std::uint64_t wait_calls = 0;
  gfx::Screen screen;
  DemoState state;
  services::Random random;
  bool trap_armed = false;
};

// The run's state now, to be resumed at position; the counter is the host's.
Checkpoint capture(const Demo& d, Position position);
// Puts the state back (the host's counter is the caller's to set): the trap is armed afresh
// if it was, with nothing pending.
void restore(Demo& d, const Checkpoint& checkpoint);

// Where the scenes begin and the run ends, in ticks of a whole run, and its count of waits.
struct Timeline {
  std::array<std::uint64_t, kSceneCount> scene_starts{};
  std::uint64_t end = 0;
  std::uint64_t waits = 0;

  // The scene in progress at tick t: the last to have begun by then.
  int scene_at(std::uint64_t t) const;
  // The ticks scene 1 to 8 lasts, from its start to the next one's or the end.
  std::uint64_t scene_ticks(int scene) const;
};

// Passes of a scene that can resume part-way (the spiral, the torus) between two saved states:
// about 9 ms of fast-forwarding through the spiral on a fast machine.
inline constexpr int kPassesBetweenCheckpoints = 50;

class CheckpointTable {
 public:
  // Runs the whole demo once on the virtual clock (about a tenth of a second), saving the
  // state at each scene start and at every kPassesBetweenCheckpoints-th pass of the spiral and
  // the torus. A stop request ends it as it ends a run (StopRequested).
  static CheckpointTable record();
  // The whole run recorded once for the process, when first asked for: the timeline every
  // report, progress line and seek of the process uses, and the states seeks start from.
  static const CheckpointTable& whole_run();

  // The latest state saved with the counter below tick, from which a run on the virtual clock
  // first reaches tick exactly as a whole run does; the start of the run for tick 0.
  const Checkpoint& before(std::uint64_t tick) const;
  // The state as scene 1 to 8 begins.
  const Checkpoint& scene_start(int scene) const;
  const Timeline& timeline() const { return timeline_; }
  const std::vector<Checkpoint>& checkpoints() const { return checkpoints_; }

 private:
  std::vector<Checkpoint> checkpoints_;  // in the order of the run
  std::array<std::size_t, kSceneCount> scene_index_{};
  Timeline timeline_;
};

}  // namespace vortex::demo
