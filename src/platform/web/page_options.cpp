/*
 * Turns the page's query string and link fragment into typed values. parse_page_query asks
 * page_query_value for one key at a time; that scans the query afresh and hands back decoded text,
 * which a reader for that option accepts or refuses. An absent key leaves the default in
 * PageOptions, while the first bad value ends the parse with an error. parse_page_moment works
 * apart from these and leaves reading the time itself to services::parse_moment.
 */
#include "platform/web/page_options.h"

#include <charconv>
#include <string>

#include "platform/watching.h"
#include "services/moment.h"
#include "services/printable.h"

namespace vortex::platform::web {
namespace {

// Matching is exact and case-sensitive: "TRUE" gives nullopt, which parse_page_query turns into an
// error, not into a default.
std::optional<bool> switch_value(std::string_view value) {
  if (value.empty() || value == "1" || value == "true" || value == "yes") return true;
  if (value == "0" || value == "false" || value == "no") return false;
  return std::nullopt;
}

std::optional<std::uint64_t> tick_value(std::string_view value) {
  std::uint64_t tick = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, tick);
  // from_chars stops at the first non-digit without an error, so "600x" is caught only by stop !=
  // end; "-1" and a number too big for 64 bits set error.
  if (value.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return tick;
}

// A part of a query as a form encodes it: '+' a space, "%XX" the byte XX (a '%' without two hex
// digits after it stays as it is).
std::string form_decoded(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
               hex(text[i + 2]) >= 0) {
      // The decoded byte is not scanned again: "%2B" gives a literal '+', not a space, and "%2531"
      // gives "%31".
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> page_query_value(std::string_view query, std::string_view key) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::optional<std::string> value;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    // The split comes before the decoding, so an encoded "%26" or "%3D" stays inside its key or
    // value.
    const std::string_view pair = query.substr(0, amp);
    // The last pair needs its own case: npos + 1 wraps to 0, which would keep the whole query and
    // loop forever.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (form_decoded(pair.substr(0, eq)) != key) continue;
    value = form_decoded(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
  }
  return value;
}

PageOptionsResult parse_page_query(std::string_view query) {
  PageOptionsResult result;
  const auto refuse = [&](std::string_view key, const std::string& value, const char* wanted) {
    result.error = std::string(key) + ": '" + services::printable(value) + "' is not " + wanted;
    // Returns a copy of result in which the options read before the bad one stay set, so callers
    // must look at error first.
    return result;
  };
  if (const std::optional<std::string> value = page_query_value(query, "virtual")) {
    const std::optional<bool> on = switch_value(*value);
    if (!on) return refuse("virtual", *value, "1 or 0");
    result.options.virtual_clock = *on;
  }
  if (const std::optional<std::string> value = page_query_value(query, "osd")) {
    const std::optional<bool> on = switch_value(*value);
    if (!on) return refuse("osd", *value, "1 or 0");
    result.options.osd = *on;
  }
  if (const std::optional<std::string> value = page_query_value(query, "speed")) {
    const std::optional<double> speed = parse_speed(*value);
    if (!speed) return refuse("speed", *value, "a number from 0.25 to 4");
    result.options.speed = *speed;
  }
  if (const std::optional<std::string> value = page_query_value(query, "look")) {
    const std::optional<gfx::Look> look = gfx::parse_look(*value);
    if (!look) return refuse("look", *value, "auto, crt or sharp");
    result.options.look = *look;
  }
  if (const std::optional<std::string> value = page_query_value(query, "stop")) {
    const std::optional<std::uint64_t> tick = tick_value(*value);
    if (!tick) return refuse("stop", *value, "a whole number >= 0");
    result.options.stop_tick = tick;
  }
  // Has to follow the reading of "virtual": "virtual=0&stop=600" still ends up on the virtual
  // clock.
  if (result.options.stop_tick) result.options.virtual_clock = true;
  return result;
}

std::optional<std::uint64_t> parse_page_moment(std::string_view fragment) {
  if (!fragment.empty() && fragment.front() == '#') fragment.remove_prefix(1);
  if (fragment.substr(0, 2) == "t=") return services::parse_moment(fragment.substr(2));
  if (fragment.substr(0, 5) == "tick=") {
    return services::parse_moment("tick:" + std::string(fragment.substr(5)));
  }
  return std::nullopt;
}

}  // namespace vortex::platform::web
