// Moments of a run written as text: "1:02.5" (minutes and seconds of demo time) or
// "tick:1139", and back. Pure arithmetic on the tick (services/ticks.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vortex::services {

// The tick in progress at a moment of demo time given as seconds * 10^decimals: the tick
// whose span [t * 65536 / 1193182 s, (t + 1) * 65536 / 1193182 s) holds it. Exact.
std::uint64_t tick_at(std::uint64_t scaled_seconds, int decimals);

// "M:SS" with an optional fraction of up to nine digits ("1:02.5", "0:07", "12:00.125"):
// the tick in progress then. "tick:N": tick N. Anything else (a sign, spaces, seconds of 60
// or more, an empty part) is no moment.
std::optional<std::uint64_t> parse_moment(std::string_view text);

// The time a tick begins, as "M:SS" truncated to whole seconds, for a title or a status.
std::string clock_text(std::uint64_t tick);

// The shortest "M:SS.d" or "M:SS.dd" that parse_moment reads back as this tick.
std::string moment_text(std::uint64_t tick);

}  // namespace vortex::services
