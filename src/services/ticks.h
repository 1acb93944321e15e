// The demo's unit of time, the tick of the PC system timer (65536 / 1193182 s), and the
// conversions between ticks and the time the hosts read and the exports write.
#pragma once

#include <cstdint>

namespace vortex::services {

inline constexpr std::uint64_t kTickNumerator = 65536;      // seconds per tick, as a fraction
inline constexpr std::uint64_t kTickDenominator = 1193182;  // of these two

// t * 65536 / 1193182 s, in double: the clock value before it is rounded to single, and the
// length of a run.
constexpr double tick_seconds(std::uint64_t t) {
  return static_cast<double>(t) * static_cast<double>(kTickNumerator) /
         static_cast<double>(kTickDenominator);
}

// t * 65536 / 1193182 s in units of 1 / units_per_second s, rounded to nearest. The exact
// quotient is never a tie (its numerator is even, half the denominator odd). Exact for every
// run shorter than a year at up to a million units a second.
constexpr std::uint64_t tick_time(std::uint64_t t, std::uint64_t units_per_second) {
  const std::uint64_t whole = t / kTickDenominator;  // whole multiples of 65536 s
  const std::uint64_t rest = t % kTickDenominator;
  return whole * kTickNumerator * units_per_second +
         (2 * rest * kTickNumerator * units_per_second + kTickDenominator) / (2 * kTickDenominator);
}

constexpr std::uint64_t tick_centiseconds(std::uint64_t t) {
  return tick_time(t, 100);
}
constexpr std::uint64_t tick_microseconds(std::uint64_t t) {
  return tick_time(t, 1000000);
}

// The ticks begun after elapsed_ns of a real clock: floor(elapsed_ns * 1193182 / (65536 *
// 10^9)), exact for every 64-bit count.
std::uint64_t ticks_at_ns(std::uint64_t elapsed_ns);
// The smallest elapsed_ns at which ticks_at_ns reaches tick; UINT64_MAX for a tick past every
// 64-bit count (after 335850875661).
std::uint64_t tick_start_ns(std::uint64_t tick);

// The same for a clock read in milliseconds as a double (the page's): floor(ms * 1193182 /
// 65536000); 0 for a negative or not-a-number reading.
std::uint64_t ticks_at_ms(double elapsed_ms);
// Where tick begins on that clock, tick * 65536000 / 1193182 ms in double: within rounding of
// the first millisecond reading at which ticks_at_ms reaches it.
double tick_start_ms(std::uint64_t tick);

// True once the counter, now at t, has left tick `wanted`: the picture on display during that
// tick is complete (drawing takes no virtual time, so it is the screen as the counter first
// passes the tick).
constexpr bool tick_shown(std::uint64_t wanted, std::uint64_t t) {
  return t > wanted;
}

}  // namespace vortex::services
