#include "platform/web/page_clock.h"

#include <cmath>

#include "services/ticks.h"

namespace vortex::platform::web {

unsigned sleep_ms_until_after(std::uint64_t tick, double elapsed_ms) {
  if (services::ticks_at_ms(elapsed_ms) > tick) return 0;
  const double boundary = services::tick_start_ms(tick + 1);
  const double ms = std::ceil(boundary - elapsed_ms);
  // Rounding can put the computed boundary a hair early; a millisecond more reaches the tick.
  return ms < 1 ? 1u : static_cast<unsigned>(ms);
}

}  // namespace vortex::platform::web
