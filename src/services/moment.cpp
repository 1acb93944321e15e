/*
 * Converts between ticks and written times in whole-number arithmetic, so no rounding error can
 * move a time across a tick boundary. Parsing turns the text into an integer count of decimal
 * fractions of a second and rounds down to the tick in progress; writing rounds a tick's start up
 * to the first decimal reading inside it. These opposite roundings make moment_text and
 * parse_moment agree.
 */
#include "services/moment.h"

#include <cstdio>

#include "services/ticks.h"

namespace vortex::services {

namespace {

constexpr int kMaxDecimals = 9;

__extension__ typedef unsigned __int128 Wide;

Wide power_of_ten(int decimals) {
  Wide p = 1;
  for (int i = 0; i < decimals; ++i) p *= 10;
  return p;
}

// Digits only, at least one, at most max_digits; their value.
std::optional<std::uint64_t> digits(std::string_view text, std::size_t max_digits) {
  // Callers pass at most 19 digits, whose largest value still fits in 64 bits, so the sum below
  // cannot wrap.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The first scaled time (seconds * 10^decimals) at which tick is in progress: the ceiling of
// its start.
Wide scaled_start(std::uint64_t tick, int decimals) {
  const Wide numerator = Wide{tick} * kTickNumerator * power_of_ten(decimals);
  return (numerator + kTickDenominator - 1) / kTickDenominator;
}

std::string minutes_seconds(std::uint64_t whole_seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu",
                static_cast<unsigned long long>(whole_seconds / 60),
                static_cast<unsigned long long>(whole_seconds % 60));
  return text;
}

}  // namespace

std::uint64_t tick_at(std::uint64_t scaled_seconds, int decimals) {
  // For 1:02.5 the input is 625 with one decimal: 625 * 1193182 / 655360 is 1137.9, so tick 1137.
  const Wide ticks =
      Wide{scaled_seconds} * kTickDenominator / (Wide{kTickNumerator} * power_of_ten(decimals));
  return static_cast<std::uint64_t>(ticks);
}

std::optional<std::uint64_t> parse_moment(std::string_view text) {
  constexpr std::string_view kTickPrefix = "tick:";
  // Tested first because this form also contains a colon and would otherwise fail as minutes.
  if (text.substr(0, kTickPrefix.size()) == kTickPrefix) {
    return digits(text.substr(kTickPrefix.size()), 19);
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // Up to six digits of minutes: far beyond any run, far within 64 bits.
  const std::optional<std::uint64_t> minutes = digits(text.substr(0, colon), 6);
  std::string_view rest = text.substr(colon + 1);
  const std::size_t point = rest.find('.');
  const std::optional<std::uint64_t> seconds = digits(rest.substr(0, point), 2);
  // The size check rejects a single digit, as in 1:5, which digits accepts.
  if (!minutes || !seconds || *seconds >= 60 || rest.substr(0, point).size() != 2) {
    return std::nullopt;
  }
  std::uint64_t fraction = 0;
  int decimals = 0;
  if (point != std::string_view::npos) {
    const std::string_view fraction_text = rest.substr(point + 1);
    const std::optional<std::uint64_t> value = digits(fraction_text, kMaxDecimals);
    if (!value) return std::nullopt;
    fraction = *value;
    decimals = static_cast<int>(fraction_text.size());
  }
  const std::uint64_t whole = *minutes * 60 + *seconds;
  // At most 59999999 seconds times 10^9, which fits the 64-bit cast below.
  const Wide scaled = Wide{whole} * power_of_ten(decimals) + fraction;
  return tick_at(static_cast<std::uint64_t>(scaled), decimals);
}

// Rounding down can name an earlier tick: tick 19 starts at 1.04 s and gives 0:01, which parses as
// tick 18.
std::string clock_text(std::uint64_t tick) {
  return minutes_seconds(
      static_cast<std::uint64_t>(Wide{tick} * kTickNumerator / kTickDenominator));
}

std::string moment_text(std::uint64_t tick) {
  // A tick lasts about 0.055 s, so two decimals always suffice. Tick 1 gives 0:00.1; tick 2 spans
  // 0.1099 to 0.1648 s, holds no tenth, and gives 0:00.11.
  for (int decimals = 1;; ++decimals) {
    const Wide start = scaled_start(tick, decimals);
    // The first reading of this many decimals in the tick, if the tick holds one.
    if (scaled_start(tick + 1, decimals) > start) {
      const Wide unit = power_of_ten(decimals);
      char fraction[16];
      // Zero-padded to the number of decimals, so 5 hundredths print as .05, not .5.
      std::snprintf(fraction, sizeof fraction, ".%0*llu", decimals,
                    static_cast<unsigned long long>(start % unit));
      return minutes_seconds(static_cast<std::uint64_t>(start / unit)) + fraction;
    }
  }
}

}  // namespace vortex::services
