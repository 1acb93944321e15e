// --timing: for each scene, the ticks it took on the host that played it beside the ticks the
// virtual clock gives it, the longest stretch of drawing between two waits, and the CPU time
// it used against the wall time it lasted. Pure bookkeeping: the caller reads the clocks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vortex::app {

// Both clocks read at one moment, in nanoseconds from origins of their own.
struct ClockReading {
  std::int64_t wall_ns = 0;
  std::int64_t cpu_ns = 0;
};

struct SceneFigures {
  int scene = 0;  // 1 to 8; 0 for the whole run
  std::uint64_t ticks = 0;
  std::optional<std::uint64_t> headless_ticks;
  std::int64_t longest_drawing_ns = 0;      // from the return of a wait to the next call
  std::int64_t longest_drawing_cpu_ns = 0;  // the thread's CPU time in that stretch
  std::int64_t cpu_ns = 0;
  std::int64_t wall_ns = 0;
};

class SceneTiming {
 public:
  // Closes the scene in progress, if any, and opens `scene` with the counter at `ticks`.
  void begin(int scene, std::uint64_t ticks, ClockReading at);
  // A stretch of drawing of `ns` wall time and `cpu_ns` of the drawing thread's CPU time
  // ended; it counts for the scene in progress. Less CPU than wall time means the thread was
  // kept from running.
  void drawing(std::int64_t ns, std::int64_t cpu_ns);
  // Closes the scene in progress; nothing happens when none is.
  void end(std::uint64_t ticks, ClockReading at);

  // The scenes closed so far, in the order they ran.
  const std::vector<SceneFigures>& scenes() const { return scenes_; }

 private:
  std::vector<SceneFigures> scenes_;
  std::optional<SceneFigures> current_;
  std::uint64_t start_ticks_ = 0;
  ClockReading start_;
};

// Sets the headless ticks of each scene from per_scene[scene - 1], where there is one.
void attach_headless_ticks(std::vector<SceneFigures>& figures,
                           const std::vector<std::uint64_t>& per_scene);

// The whole run as scene 0: sums of ticks and times, the longest drawing of any scene with
// its CPU time; the headless ticks only when every scene has them.
SceneFigures whole_run(const std::vector<SceneFigures>& figures);

// The column heads, then one row per scene or for the whole run, each starting "timing: ".
std::string timing_header();
std::string timing_row(const SceneFigures& figures);

// "every scene took its headless ticks", or the scenes that did not with their difference.
std::string tick_verdict(const std::vector<SceneFigures>& figures);

// Header, a row per scene, the whole run and the verdict, one line each.
void write_timing_report(std::ostream& out, const std::vector<SceneFigures>& figures);

}  // namespace vortex::app
