// --timing: how many ticks and how much wall-clock time each scene took.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vortex::app {

// "timing: spiral 413 ticks (22.68 s demo time), 0.042 s wall"
std::string timing_line(int scene, std::uint64_t ticks, double wall_seconds);

class SceneTiming {
 public:
  using WallClock = std::chrono::steady_clock;

  // Scene `scene` begins with the tick counter at `ticks`.
  void begin(int scene, std::uint64_t ticks);
  // The run has ended with the counter at `ticks`; closes the last scene begun.
  void end(std::uint64_t ticks);
  // One line per scene that ran, in order.
  void report(std::ostream& out) const;

 private:
  struct Mark {
    int scene;
    std::uint64_t ticks;
    WallClock::time_point wall;
  };
  std::vector<Mark> marks_;  // scene starts, then the end as scene 0
};

}  // namespace vortex::app
