// The program-wide 24-bit linear congruential generator.
#pragma once

#include <cstdint>

namespace vortex::services {

class Random {
 public:
  static constexpr std::uint32_t kInitialState = 327680;  // 0x050000

  // Advances the state one step and returns state / 2^24.
  float random_unit();
  // Replaces bits 8 to 23 of the state with the XOR of the seed's two high 16-bit words.
  void seed_random(double seed);

  std::uint32_t state() const { return state_; }
  std::uint64_t draws() const { return draws_; }  // values drawn since the start of the run

 private:
  std::uint32_t state_ = kInitialState;
  std::uint64_t draws_ = 0;
};

}  // namespace vortex::services
