/*
 * Converts elapsed clock time to ticks and ticks back to their starting time, exactly in 128-bit
 * integers for nanoseconds and in double for milliseconds. Both directions share one fraction.
 */
#include "services/ticks.h"

#include <cmath>

namespace vortex::services {
namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000;

// The products outgrow 64 bits after a few hours, so they are formed in 128.
__extension__ typedef unsigned __int128 Wide;

// Ticks per nanosecond, 1193182 / (65536 * 10^9), as a fraction.
constexpr Wide kTicksPerNsNumerator = kTickDenominator;
constexpr Wide kTicksPerNsDenominator = Wide{kTickNumerator} * kNsPerSecond;

constexpr double kTicksPerMsNumerator = static_cast<double>(kTickDenominator);
constexpr double kTicksPerMsDenominator = static_cast<double>(kTickNumerator * 1000);

}  // namespace

std::uint64_t ticks_at_ns(std::uint64_t elapsed_ns) {
  return static_cast<std::uint64_t>(Wide{elapsed_ns} * kTicksPerNsNumerator /
                                    kTicksPerNsDenominator);
}

std::uint64_t tick_start_ns(std::uint64_t tick) {
  // Adding the divisor less one rounds up: tick 1 starts at 54925401.15 ns, so this gives
  // 54925402.
  return static_cast<std::uint64_t>(
      (Wide{tick} * kTicksPerNsDenominator + kTicksPerNsNumerator - 1) / kTicksPerNsNumerator);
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
