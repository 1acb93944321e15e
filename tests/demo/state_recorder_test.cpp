// The window's states: none but the run's start until a seek wants them, then the states of a
// whole run recorded beside the caller, joining its table in the order of the run.
#include "demo/state_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "demo/checkpoint.h"
#include "demo/sequence.h"

namespace vortex::demo {
namespace {

void expect_same_states(const Checkpoint& a, const Checkpoint& b, std::size_t i) {
  EXPECT_EQ(a.tick, b.tick) << i;
  EXPECT_EQ(a.position, b.position) << i;
  EXPECT_EQ(a.wait_calls, b.wait_calls) << i;
  EXPECT_EQ(a.screen.pixels, b.screen.pixels) << i;
  EXPECT_EQ(a.screen.palette.entries, b.screen.palette.entries) << i;
  EXPECT_EQ(a.random.state(), b.random.state()) << i;
}

TEST(StateRecorder, HoldsTheRunsStartAndTheSceneTableUntilASeekWantsMore) {
  const StateRecorder recorder;
  EXPECT_FALSE(recorder.recording());
  ASSERT_EQ(recorder.table().checkpoints().size(), 1u);
  EXPECT_EQ(recorder.table().checkpoints()[0].position, (Position{1, 0}));
  EXPECT_EQ(recorder.table().checkpoints()[0].tick, 0u);
  EXPECT_FALSE(recorder.table().complete());
  EXPECT_EQ(recorder.table().timeline().end, kRunTicks);
  for (int scene = 1; scene <= kSceneCount; ++scene) {
    EXPECT_EQ(recorder.table().timeline().scene_starts[static_cast<std::size_t>(scene - 1)],
              kSceneStartTicks[static_cast<std::size_t>(scene - 1)]);
  }
}

TEST(StateRecorder, OnceBegunFillsItsTableWithTheStatesOfARecordingHere) {
  const CheckpointTable here = CheckpointTable::record();
  StateRecorder recorder;
  // Each look finds the states so far: what was there stays, in the order of the run.
  std::size_t seen = 0;
  while (!recorder.table().complete()) {
    recorder.update();
    const std::vector<Checkpoint>& states = recorder.table().checkpoints();
    ASSERT_LE(states.size(), here.checkpoints().size());
    for (; seen < states.size(); ++seen) {
      expect_same_states(states[seen], here.checkpoints()[seen], seen);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(recorder.recording());
  EXPECT_EQ(recorder.table().checkpoints().size(), here.checkpoints().size());
  EXPECT_EQ(recorder.table().timeline().scene_starts, here.timeline().scene_starts);
  EXPECT_EQ(recorder.table().timeline().end, here.timeline().end);
  EXPECT_EQ(recorder.table().timeline().waits, here.timeline().waits);
  for (int scene = 1; scene <= kSceneCount; ++scene) {
    EXPECT_TRUE(recorder.table().has_scene_start(scene));
  }
}

}  // namespace
}  // namespace vortex::demo
