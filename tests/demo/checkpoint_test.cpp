// The states a seek starts from, against what the README and docs/performance.md promise of
// them: from any tick, the state put back is the start of the scene the tick lies in, or, in
// the spiral, the torus and the particles, a state at most 10 passes of that scene before it. The
// passes are counted from the reference trace (one wait call per pass), not from the table's
// constant.
#include "demo/checkpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vortex::demo {
namespace {

// The scenes that resume part-way: the spiral, the torus and the particles.
constexpr int kResumedPartWay[] = {2, 3, 7};
constexpr std::uint64_t kPromisedPasses = 10;  // "every 10th pass"

// The tick at each wait call of the whole run, in order, from the reference trace.
std::vector<std::uint64_t> wait_ticks() {
  std::ifstream in(std::string(VORTEX_SOURCE_DIR) + "/tests/data/reference-trace.txt");
  std::vector<std::uint64_t> ticks;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("end", 0) == 0) continue;
    std::istringstream fields(line);
    std::uint64_t n = 0, t = 0;
    std::string kind;
    fields >> n >> kind >> t;
    ticks.push_back(t);
  }
  return ticks;
}

TEST(CheckpointSpacing, EveryTickHasAStateWithinItsPromisedSpacing) {
  const std::vector<std::uint64_t> waits = wait_ticks();
  ASSERT_EQ(waits.size(), 2079u) << "the reference trace";
  const CheckpointTable table = CheckpointTable::record();
  const Timeline& timeline = table.timeline();
  ASSERT_EQ(timeline.end, 1887u);
  std::size_t calls_before = 0;  // wait calls made with the counter below t
  for (std::uint64_t t = 1; t < timeline.end; ++t) {
    while (calls_before < waits.size() && waits[calls_before] < t) ++calls_before;
    const Checkpoint& from = table.before(t);
    // The counter first reaches t in the scene in progress at t - 1.
    const int scene = timeline.scene_at(t - 1);
    const std::uint64_t scene_start = timeline.scene_starts[static_cast<std::size_t>(scene - 1)];
    ASSERT_LT(from.tick, t) << "tick " << t;
    if (std::find(std::begin(kResumedPartWay), std::end(kResumedPartWay), scene) !=
        std::end(kResumedPartWay)) {
      EXPECT_GE(from.tick, scene_start) << "tick " << t << ": a state of its own scene";
      EXPECT_LE(calls_before - from.wait_calls, kPromisedPasses)
          << "tick " << t << " lies " << calls_before - from.wait_calls
          << " passes after the state put back, at tick " << from.tick;
    } else {
      EXPECT_EQ(from.tick, scene_start) << "tick " << t << ": the start of scene " << scene;
      EXPECT_EQ(from.position, (Position{scene, 0})) << "tick " << t;
    }
  }
}

}  // namespace
}  // namespace vortex::demo
