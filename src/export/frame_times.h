// Times of ticks of the virtual clock, rounded to the units an export file counts in.
//
// Tick t is at t * 65536 / 1193182 s from the start of the run. A frame shown from tick a to
// tick b lasts rounded(b) - rounded(a) units: every frame start then lies within half a unit
// of its exact time and the durations of a whole run add up to the rounded length of the run.
#pragma once

#include <cstdint>

namespace vortex::exporting {

inline constexpr std::uint64_t kTickNumerator = 65536;      // seconds per tick, as a fraction
inline constexpr std::uint64_t kTickDenominator = 1193182;  // of these two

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

// The hundredths a GIF frame shown from tick start to tick end waits.
constexpr std::uint64_t frame_delay_centiseconds(std::uint64_t start, std::uint64_t end) {
  return tick_centiseconds(end) - tick_centiseconds(start);
}

// The microseconds of a video frame shown from tick start to tick end.
constexpr std::uint64_t frame_duration_microseconds(std::uint64_t start, std::uint64_t end) {
  return tick_microseconds(end) - tick_microseconds(start);
}

}  // namespace vortex::exporting
