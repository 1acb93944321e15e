#include "services/moment.h"

#include <cstdio>

#include "services/exact_ratio.h"
#include "services/ticks.h"

namespace vortex::services {

namespace {

constexpr int kMaxDecimals = 9;

std::uint64_t power_of_ten(int decimals) {
  std::uint64_t p = 1;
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

// A time as whole seconds and a fraction of them in units of 10^-decimals s.
struct Reading {
  std::uint64_t seconds;
  std::uint64_t fraction;
  bool operator>(const Reading& other) const {
    return seconds != other.seconds ? seconds > other.seconds : fraction > other.fraction;
  }
};

// The first reading of this many decimals at which tick is in progress: the ceiling of its
// start, tick * 65536 / 1193182 s. The whole seconds and the part of a second are found apart,
// so that neither outgrows 64 bits.
Reading reading_at_start(std::uint64_t tick, int decimals) {
  const Ratio seconds = multiply_divide(tick, kTickNumerator, kTickDenominator);
  const std::uint64_t unit = power_of_ten(decimals);
  // remainder < 1193182 and unit <= 10^9: the product fits.
  const std::uint64_t fraction =
      (seconds.remainder * unit + kTickDenominator - 1) / kTickDenominator;
  if (fraction == unit) return {seconds.quotient + 1, 0};
  return {seconds.quotient, fraction};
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
  return multiply_divide_floor(scaled_seconds, kTickDenominator,
                               kTickNumerator * power_of_ten(decimals));
}

std::optional<std::uint64_t> parse_moment(std::string_view text) {
  constexpr std::string_view kTickPrefix = "tick:";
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
  // At most 6 * 10^16: within 64 bits.
  return tick_at(whole * power_of_ten(decimals) + fraction, decimals);
}

std::string clock_text(std::uint64_t tick) {
  return minutes_seconds(multiply_divide_floor(tick, kTickNumerator, kTickDenominator));
}

std::string moment_text(std::uint64_t tick) {
  // A tick lasts 0.055 s, so it holds a reading of two decimals; kMaxDecimals only bounds
  // the search.
  for (int decimals = 1;; ++decimals) {
    const Reading start = reading_at_start(tick, decimals);
    // The first reading of this many decimals in the tick, if the tick holds one.
    if (reading_at_start(tick + 1, decimals) > start || decimals == kMaxDecimals) {
      char fraction[16];
      std::snprintf(fraction, sizeof fraction, ".%0*llu", decimals,
                    static_cast<unsigned long long>(start.fraction));
      return minutes_seconds(start.seconds) + fraction;
    }
  }
}

}  // namespace vortex::services
