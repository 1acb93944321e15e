// What the particle scene keeps from pass to pass. The demo holds it rather than the scene, so
// that a saved state of the run can resume the scene part-way.
#pragma once

#include <array>

namespace vortex::demo {

// Indices 1 to 500; element 0 is unused.
struct ParticleLocals {
  using Values = std::array<float, 501>;
  Values particle_x{};
  Values particle_y{};
  Values particle_floor{};
  Values under_colour{};
  Values left_colour{};
  Values above_colour{};
};

// The 450 passes of the fall come first (passes 1 to 450), then the 60 of the rise (451 to 510).
inline constexpr int kFallPasses = 450;

}  // namespace vortex::demo
