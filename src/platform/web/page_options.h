// The page's options, read from its query string: "?virtual=1&stop=600".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/crt_look.h"

namespace vortex::platform::web {

struct PageOptions {
  // Run on the virtual clock: one tick each time a wait finds its end condition false.
  bool virtual_clock = false;
  // Stop once the picture on display during this tick is complete (as the virtual counter
  // leaves it, as for the PNG snapshots) and leave it on the canvas. Implies the virtual clock.
  std::optional<std::uint64_t> stop_tick;
  // The on-screen display of the player's events ("osd=0" turns it off).
  bool osd = true;
  // The tick clock's speed to start with ("speed=2"), 0.25 to 4.
  double speed = 1.0;
  // The look to start with ("look=crt"): auto, crt or sharp.
  gfx::Look look = gfx::Look::automatic;
};

struct PageOptionsResult {
  PageOptions options;
  std::string error;  // empty when the query is sound
};

// The value of key in a query string (with or without its leading '?'), decoded as a form
// encodes it ('+' a space, "%31" the byte 0x31); when the key is given more than once, the
// last value counts. None when the key is not there; "" when it has no value.
std::optional<std::string> page_query_value(std::string_view query, std::string_view key);

// Reads "virtual" and "osd" (1, true, yes or no value: on; 0, false, no: off), "stop" (a whole
// number of ticks), "speed" (0.25 to 4) and "look" (auto, crt, sharp) through page_query_value.
// Other keys are left to the page.
PageOptionsResult parse_page_query(std::string_view query);

// The moment a link opens the page at: "#t=1:02.5" (minutes:seconds of demo time, the tick in
// progress then) or "#tick=1139", with or without the '#'. None for any other fragment.
std::optional<std::uint64_t> parse_page_moment(std::string_view fragment);

}  // namespace vortex::platform::web
