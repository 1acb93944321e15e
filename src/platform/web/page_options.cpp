/*
 * Reads the page's settings from its query string and a starting moment from a link's fragment.
 * The query is cut into key and value pairs from left to right, a repeated key taking its last
 * value. The first bad value of a known key ends the parse with an error, and the options set
 * before it stay in the result, so callers check the error first. Nothing is percent-decoded.
 */
#include "platform/web/page_options.h"

#include <charconv>
#include <string>

#include "platform/watching.h"
#include "services/moment.h"

namespace vortex::platform::web {
namespace {

std::optional<bool> switch_value(std::string_view value) {
  if (value.empty() || value == "1" || value == "true" || value == "yes") return true;
  if (value == "0" || value == "false" || value == "no") return false;
  return std::nullopt;
}

std::optional<std::uint64_t> tick_value(std::string_view value) {
  std::uint64_t tick = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, tick);
  // from_chars stops at the first non-digit, so "600x" leaves stop short of end and is refused, as
  // are a minus sign and a number too large for 64 bits.
  if (value.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return tick;
}

}  // namespace

PageOptionsResult parse_page_query(std::string_view query) {
  PageOptionsResult result;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // "virtual=1&stop=600" yields "virtual=1" and leaves "stop=600". Without a further '&' the
    // query must be emptied explicitly: npos + 1 wraps to 0, and the loop would read the same pair
    // for ever.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    // A key without '=' gets an empty value, which switches read as on and the tick parser
    // refuses.
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    if (key == "virtual") {
      const std::optional<bool> on = switch_value(value);
      if (!on) {
        result.error = "virtual: '" + std::string(value) + "' is not 1 or 0";
        return result;
      }
      result.options.virtual_clock = *on;
    } else if (key == "osd") {
      const std::optional<bool> on = switch_value(value);
      if (!on) {
        result.error = "osd: '" + std::string(value) + "' is not 1 or 0";
        return result;
      }
      result.options.osd = *on;
    } else if (key == "speed") {
      const std::optional<double> speed = parse_speed(value);
      if (!speed) {
        result.error = "speed: '" + std::string(value) + "' is not a number from 0.25 to 4";
        return result;
      }
      result.options.speed = *speed;
    } else if (key == "stop") {
      const std::optional<std::uint64_t> tick = tick_value(value);
      if (!tick) {
        result.error = "stop: '" + std::string(value) + "' is not a whole number >= 0";
        return result;
      }
      result.options.stop_tick = tick;
    }
  }
  // Applied after the loop so that a stop tick overrides "virtual=0" whichever comes first in the
  // query.
  if (result.options.stop_tick) result.options.virtual_clock = true;
  return result;
}

std::optional<std::uint64_t> parse_page_moment(std::string_view fragment) {
  if (!fragment.empty() && fragment.front() == '#') fragment.remove_prefix(1);
  if (fragment.substr(0, 2) == "t=") return services::parse_moment(fragment.substr(2));
  if (fragment.substr(0, 5) == "tick=") {
    // Ticks share the parser of times by way of a prefix: "tick=1139" is parsed as "tick:1139".
    return services::parse_moment("tick:" + std::string(fragment.substr(5)));
  }
  return std::nullopt;
}

}  // namespace vortex::platform::web
