// The demo's clock on the page: ticks of the PC system timer (65536 / 1193182 s) counted from
// the start of the run on the page's monotonic clock (performance.now(), in milliseconds).
#pragma once

#include <cstdint>

namespace vortex::platform::web {

// floor(ms * 1193182 / 65536000); 0 for a negative or not-a-number reading.
std::uint64_t ticks_at_ms(double elapsed_ms);

// Milliseconds to sleep, from elapsed_ms, until ticks_at_ms first exceeds tick: the time to the
// next boundary rounded up to a whole millisecond, 0 once the boundary has passed.
unsigned sleep_ms_until_after(std::uint64_t tick, double elapsed_ms);

}  // namespace vortex::platform::web
