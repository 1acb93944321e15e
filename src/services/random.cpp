#include "services/random.h"

#include <cstring>

namespace vortex::services {

namespace {
constexpr std::uint64_t kMultiplier = 0xFD43FD;  // 16598013
constexpr std::uint64_t kIncrement = 0xC39EC3;   // 12820163
constexpr std::uint32_t kStateMask = 0xFFFFFF;   // the state is 24 bits
constexpr float kStateRange = 16777216.0f;       // 2^24
}  // namespace

float Random::random_unit() {
  state_ = static_cast<std::uint32_t>((state_ * kMultiplier + kIncrement) & kStateMask);
  ++draws_;
  // Exact: the state has at most 24 significant bits and the divisor is a power of two.
  return static_cast<float>(state_) / kStateRange;
}

void Random::seed_random(double seed) {
  // The bits of the double (a copy rather than std::bit_cast, which not every library has).
  std::uint64_t bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  const auto w3 = static_cast<std::uint32_t>(bits >> 48);
  const auto w2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  // Only the double's two high words count; the low byte of the state carries over.
  state_ = ((w2 ^ w3) << 8) | (state_ & 0xFF);
}

}  // namespace vortex::services
