// How long the frames of an export last, in the units its file counts in.
//
// A frame shown from tick a to tick b lasts rounded(b) - rounded(a) units (the tick times of
// services/ticks.h): every frame start then lies within half a unit of its exact time and the
// durations of a whole run add up to the rounded length of the run.
#pragma once

#include <cstdint>

#include "services/ticks.h"

namespace vortex::exporting {

// The hundredths a GIF frame shown from tick start to tick end waits.
constexpr std::uint64_t frame_delay_centiseconds(std::uint64_t start, std::uint64_t end) {
  return services::tick_centiseconds(end) - services::tick_centiseconds(start);
}

// The microseconds of a video frame shown from tick start to tick end.
constexpr std::uint64_t frame_duration_microseconds(std::uint64_t start, std::uint64_t end) {
  return services::tick_microseconds(end) - services::tick_microseconds(start);
}

}  // namespace vortex::exporting
