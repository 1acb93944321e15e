// The demo's clock on the page: ticks of the PC system timer (services/ticks.h) counted from
// the start of the run on the page's monotonic clock (performance.now(), in milliseconds).
#pragma once

#include <cstdint>

namespace vortex::platform::web {

// Milliseconds to sleep, from elapsed_ms, until services::ticks_at_ms first exceeds tick: the
// time to the next boundary rounded up to a whole millisecond, 0 once the boundary has passed.
unsigned sleep_ms_until_after(std::uint64_t tick, double elapsed_ms);

}  // namespace vortex::platform::web
