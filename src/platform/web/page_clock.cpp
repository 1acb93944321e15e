#include "platform/web/page_clock.h"

#include <cmath>

namespace vortex::platform::web {
namespace {

constexpr double kTicksPerMsNumerator = 1193182.0;
constexpr double kTicksPerMsDenominator = 65536000.0;

}  // namespace

std::uint64_t ticks_at_ms(double elapsed_ms) {
  if (!(elapsed_ms > 0)) return 0;
  return static_cast<std::uint64_t>(
      std::floor(elapsed_ms * kTicksPerMsNumerator / kTicksPerMsDenominator));
}

unsigned sleep_ms_until_after(std::uint64_t tick, double elapsed_ms) {
  if (ticks_at_ms(elapsed_ms) > tick) return 0;
  const double boundary =
      static_cast<double>(tick + 1) * kTicksPerMsDenominator / kTicksPerMsNumerator;
  const double ms = std::ceil(boundary - elapsed_ms);
  // Rounding can put the computed boundary a hair early; a millisecond more reaches the tick.
  return ms < 1 ? 1u : static_cast<unsigned>(ms);
}

}  // namespace vortex::platform::web
