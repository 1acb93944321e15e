// The variables that outlive one scene.
#pragma once

#include <array>

namespace vortex::demo {

struct DemoState {
  float pi = 0.0f;
  float frame_counter = 0.0f;
  std::array<float, 1025> point_x{};
  std::array<float, 1025> point_y{};
  std::array<float, 1025> point_z{};
};

}  // namespace vortex::demo
