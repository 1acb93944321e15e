/*
 * Runs the parsers of the page's address over tables of literal inputs and compares what they
 * return. parse_page_query turns a whole query into options plus an error text, page_query_value
 * gives one key's decoded value, and parse_page_moment turns a fragment into a tick. The calls
 * share no state, so rows can be added or reordered freely.
 */
#include "platform/web/page_options.h"

#include <gtest/gtest.h>

namespace vortex::platform::web {
namespace {

// The leading question mark is optional and unknown keys such as lang are skipped without an
// error. A bare virtual switches the clock on although its value is empty, whereas a bare stop is
// refused further down.
TEST(PageQuery, ReadsTheClockAndTheStopTick) {
  const struct {
    const char* query;
    bool virtual_clock;
    // No value means no stop was asked for; 0 is a real stop at tick 0, so the two must stay
    // distinct.
    std::optional<std::uint64_t> stop_tick;
  } cases[] = {
      {"", false, std::nullopt},
      {"?", false, std::nullopt},
      {"?virtual=1", true, std::nullopt},
      {"virtual=1", true, std::nullopt},
      {"?virtual", true, std::nullopt},
      {"?virtual=true", true, std::nullopt},
      {"?virtual=0", false, std::nullopt},
      {"?virtual=1&stop=600", true, 600},
      {"?stop=600&virtual=1", true, 600},
      {"?virtual=1&stop=0", true, 0},
      {"?stop=42", true, 42},  // a stop needs the virtual clock
      {"?lang=fr&virtual=1&x", true, std::nullopt},
      {"?virtual=1&stop=5&stop=7", true, 7},
  };
  for (const auto& c : cases) {
    const PageOptionsResult result = parse_page_query(c.query);
    EXPECT_EQ(result.error, "") << c.query;
    EXPECT_EQ(result.options.virtual_clock, c.virtual_clock) << c.query;
    EXPECT_EQ(result.options.stop_tick, c.stop_tick) << c.query;
  }
}

// The page's script and its module read the query through one rule: the last value of a key
// counts, decoded as a form encodes it.
TEST(PageQuery, TheLastValueCountsPercentDecoded) {
  // Keys are decoded before they are matched, so %76irtual is virtual. A plus becomes a space but
  // %2B stays a literal plus: a+b%2Bc gives "a b+c". Broken escapes are kept as typed, and a key
  // without a value gives an empty string, not nullopt.
  const struct {
    const char* query;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"?virtual=1&virtual=0", "virtual", "0"},
      {"?virtual=0&virtual=1", "virtual", "1"},
      {"?virtual=%31", "virtual", "1"},
      {"?%76irtual=1", "virtual", "1"},
      {"?look=a+b%2Bc", "look", "a b+c"},
      {"?speed=%", "speed", "%"},
      {"?speed=%4", "speed", "%4"},
      {"?speed=%zz2", "speed", "%zz2"},
      {"?virtual", "virtual", ""},
      {"?virtual=1&stop=5", "look", std::nullopt},
      {"?virtualx=1", "virtual", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_query_value(c.query, c.key), c.value) << c.query << " " << c.key;
  }
  EXPECT_FALSE(parse_page_query("?virtual=1&virtual=0").options.virtual_clock);
  EXPECT_TRUE(parse_page_query("?virtual=%31").options.virtual_clock);
  EXPECT_EQ(parse_page_query("?speed=%32").options.speed, 2.0);
  // An overridden value is not even checked: maybe would be refused if it came last.
  EXPECT_EQ(parse_page_query("?virtual=maybe&virtual=1").error, "") << "the last counts";
}

TEST(PageQuery, ReadsTheDisplayAndTheSpeed) {
  const PageOptionsResult plain = parse_page_query("");
  EXPECT_TRUE(plain.options.osd);
  EXPECT_EQ(plain.options.speed, 1.0);
  const PageOptionsResult r = parse_page_query("?osd=0&speed=0.5");
  ASSERT_EQ(r.error, "");
  EXPECT_FALSE(r.options.osd);
  EXPECT_EQ(r.options.speed, 0.5);
  // Unlike stop, a speed does not switch the virtual clock on.
  EXPECT_FALSE(r.options.virtual_clock);
  EXPECT_EQ(plain.options.look, gfx::Look::automatic);
  EXPECT_EQ(parse_page_query("?look=crt").options.look, gfx::Look::crt);
  EXPECT_EQ(parse_page_query("?look=sharp&look=auto").options.look, gfx::Look::automatic);
}

// The message quotes the decoded value with a newline escaped, so %0A shows as a backslash and an
// n. Twenty nines overflow 64 bits and are refused, not wrapped; 1e0 is refused although it equals
// 1.
TEST(PageQuery, RefusesValuesItCannotRead) {
  const struct {
    const char* query;
    const char* error;
  } cases[] = {
      {"?stop=abc", "stop: 'abc' is not a whole number >= 0"},
      {"?stop=-1", "stop: '-1' is not a whole number >= 0"},
      {"?stop=", "stop: '' is not a whole number >= 0"},
      {"?stop", "stop: '' is not a whole number >= 0"},
      {"?stop=12x", "stop: '12x' is not a whole number >= 0"},
      {"?stop=99999999999999999999", "stop: '99999999999999999999' is not a whole number >= 0"},
      {"?virtual=maybe", "virtual: 'maybe' is not 1 or 0"},
      {"?osd=off", "osd: 'off' is not 1 or 0"},
      {"?speed=8", "speed: '8' is not a number from 0.25 to 4"},
      {"?speed=", "speed: '' is not a number from 0.25 to 4"},
      {"?speed=1e0", "speed: '1e0' is not a number from 0.25 to 4"},
      {"?speed=1.2.5", "speed: '1.2.5' is not a number from 0.25 to 4"},
      {"?stop=1%0A2", "stop: '1\\n2' is not a whole number >= 0"},
      {"?look=CRT", "look: 'CRT' is not auto, crt or sharp"},
      {"?look", "look: '' is not auto, crt or sharp"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_page_query(c.query).error, c.error) << c.query;
}

// A time is rounded down to its tick: 1:02.5 is 62.5 s, about 1137.9 ticks of 54.925 ms, hence
// 1137. Plain seconds without minutes are refused.
TEST(PageMoment, ReadsTheMomentOfALink) {
  const struct {
    const char* fragment;
    // Absent and malformed moments both give nullopt, with no error text to tell them apart.
    std::optional<std::uint64_t> tick;
  } cases[] = {
      {"#t=1:02.5", 1137},
      {"t=1:02.5", 1137},
      {"#t=0:00", 0},
      {"#tick=1139", 1139},
      {"tick=0", 0},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#t=", std::nullopt},
      {"#t=62.5", std::nullopt},
      {"#tick=", std::nullopt},
      {"#tick=-3", std::nullopt},
      {"#tick=1:02", std::nullopt},
      {"#time=1:02", std::nullopt},
      {"#T=1:02.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_page_moment(c.fragment), c.tick) << c.fragment;
}

}  // namespace
}  // namespace vortex::platform::web
