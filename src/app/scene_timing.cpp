#include "app/scene_timing.h"

#include <cstdio>
#include <ostream>

#include "demo/sequence.h"

namespace vortex::app {

std::string timing_line(int scene, std::uint64_t ticks, double wall_seconds) {
  char text[128];
  std::snprintf(text, sizeof text, "timing: %s %llu ticks (%.2f s demo time), %.3f s wall",
                std::string(demo::scene_name(scene)).c_str(),
                static_cast<unsigned long long>(ticks),
                static_cast<double>(ticks) * 65536.0 / 1193182.0, wall_seconds);
  return text;
}

void SceneTiming::begin(int scene, std::uint64_t ticks) {
  marks_.push_back({scene, ticks, WallClock::now()});
}

void SceneTiming::end(std::uint64_t ticks) {
  marks_.push_back({0, ticks, WallClock::now()});
}

void SceneTiming::report(std::ostream& out) const {
  for (std::size_t i = 0; i + 1 < marks_.size(); ++i) {
    const Mark& from = marks_[i];
    const Mark& to = marks_[i + 1];
    const std::chrono::duration<double> wall = to.wall - from.wall;
    out << timing_line(from.scene, to.ticks - from.ticks, wall.count()) << '\n';
  }
}

}  // namespace vortex::app
