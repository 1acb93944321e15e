// The whole run against the reference trace: every wait and the end, byte for byte.
#include "data/reference_trace.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>

#include "demo/demo.h"
#include "demo/run.h"
#include "export/trace.h"
#include "export_fixture.h"
#include "gfx/screen.h"
#include "platform/headless_host.h"

namespace vortex::exporting {
namespace {

// The trace of one whole headless run, written by the trace writer.
std::string trace_of_a_whole_run() {
  platform::HeadlessHost host;
  auto run = std::make_unique<demo::Run>(host);
  std::ostringstream out;
  TraceWriter writer(out);
  writer.open();
  run->observe(&writer);
  const demo::RunOutcome outcome =
      run->then(run->play(), [&] { writer.finish(run->runtime.host.tick_count(), run->screen); });
  EXPECT_EQ(outcome.end, demo::RunEnd::finished);
  return out.str();
}

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
  std::istringstream a(got), b(want);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "no line differs";
    if (la != lb || more_a != more_b) {
      return "line " + std::to_string(n) + ": got '" + (more_a ? la : "<none>") + "', reference '" +
             (more_b ? lb : "<none>") + "'";
    }
  }
}

TEST(ReferenceTrace, EveryRunReproducesItByteForByte) {
  const std::string& reference = reference::trace().text;
  // A second run in the same process: nothing of the first (a table, the generator) carries
  // over.
  for (int run = 1; run <= 2; ++run) {
    const std::string got = trace_of_a_whole_run();
    EXPECT_TRUE(got == reference) << "run " << run << ": " << first_difference(got, reference);
  }
}

// The fixture itself against the counts of the scenes, so that the per-scene wait numbers
// other tests look up in it stand on the right waits.
TEST(ReferenceTrace, HoldsTheWaitsOfEachSceneInOrder) {
  const reference::Trace& trace = reference::trace();
  struct Stretch {
    int scene;
    std::uint64_t first, count;  // waits k = first .. first + count - 1 of the scene
    const char* kind;
  };
  const Stretch stretches[] = {
      {1, 1, 1, "hold"},       // the grey opening
      {2, 1, 600, "tick_if"},  // spiral passes
      {3, 1, 170, "tick"},     // torus frames
      {4, 1, 285, "tick"},     // 31 boxes, 254 blink passes
      {4, 286, 1, "hold"},     // 3 s
      {5, 1, 404, "tick_if"},  // four sweeps of 101 passes
      {6, 1, 1, "hold"},       // 4 s
      {6, 2, 103, "tick"},     // four fade loops
      {7, 1, 510, "tick"},     // 450 fall and 60 rise steps
      {8, 1, 4, "hold"},       // one hold per letter
  };
  std::uint64_t covered = 0;
  for (const Stretch& s : stretches) {
    for (std::uint64_t k = s.first; k < s.first + s.count; ++k) {
      const std::uint64_t n = reference::run_wait_number(s.scene, k);
      ASSERT_LE(n, trace.waits.size());
      EXPECT_EQ(trace.waits[n - 1].kind, s.kind) << "wait " << n;
    }
    covered += s.count;
  }
  EXPECT_EQ(covered, trace.waits.size());
  EXPECT_EQ(trace.waits.size(), 2079u);
  // The opening holds 4 s from tick 0 on the grey screen of the default palette; from the
  // spiral on the palette ramp stays loaded.
  EXPECT_EQ(trace.waits.front().t, 0u);
  for (std::size_t n = 2; n <= trace.waits.size(); ++n) {
    EXPECT_EQ(trace.waits[n - 1].palette_crc, trace.end.palette_crc) << "wait " << n;
  }
  EXPECT_EQ(trace.waits.front().pixels_crc, testing::uniform_pixels_crc(7));
  EXPECT_EQ(trace.end.palette_crc, testing::ramp_crc());
  // The finale clears the screen before the end.
  EXPECT_EQ(trace.end.pixels_crc, testing::uniform_pixels_crc(0));
  EXPECT_EQ(trace.end.t, 1887u);
}

}  // namespace
}  // namespace vortex::exporting
