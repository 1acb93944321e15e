#include "services/ticks.h"

#include <cmath>

#include "services/exact_ratio.h"

namespace vortex::services {
namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000;

// Ticks per nanosecond, 1193182 / (65536 * 10^9), as a fraction. The products with a count
// outgrow 64 bits after a few hours, so they are formed exactly (exact_ratio.h).
constexpr std::uint64_t kTicksPerNsNumerator = kTickDenominator;
constexpr std::uint64_t kTicksPerNsDenominator = kTickNumerator * kNsPerSecond;

constexpr double kTicksPerMsNumerator = static_cast<double>(kTickDenominator);
constexpr double kTicksPerMsDenominator = static_cast<double>(kTickNumerator * 1000);

}  // namespace

std::uint64_t ticks_at_ns(std::uint64_t elapsed_ns) {
  return multiply_divide_floor(elapsed_ns, kTicksPerNsNumerator, kTicksPerNsDenominator);
}

std::uint64_t tick_start_ns(std::uint64_t tick) {
  return multiply_divide_ceil(tick, kTicksPerNsDenominator, kTicksPerNsNumerator);
}

std::uint64_t ticks_at_ms(double elapsed_ms) {
  // Negated so that NaN, which fails every ordered comparison, also gives 0.
  if (!(elapsed_ms > 0)) return 0;
  return static_cast<std::uint64_t>(
      std::floor(elapsed_ms * kTicksPerMsNumerator / kTicksPerMsDenominator));
}

double tick_start_ms(std::uint64_t tick) {
  return static_cast<double>(tick) * kTicksPerMsDenominator / kTicksPerMsNumerator;
}

}  // namespace vortex::services
