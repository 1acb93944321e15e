#include "services/moment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vortex::services {
namespace {

// The tick in progress at a time: tick t spans [t * 65536 / 1193182 s, (t + 1) * ... s).
TEST(MomentTest, ReadsMinutesSecondsAsTheTickInProgressThen) {
  const struct {
    const char* text;
    std::uint64_t tick;
  } cases[] = {
      {"0:00", 0},
      {"0:00.05", 0},  // tick 1 begins at 0.0549 s
      {"0:00.055", 1},
      {"0:04", 72},      // 72.83 ticks
      {"0:04.01", 73},   // the first tick of the spiral begins at 4.0096 s
      {"1:02.5", 1137},  // 1137.92
      {"1:02.50", 1137},
      {"1:43.64", 1886},  // a run ends at tick 1887, 103.6448 s
      {"1:43.65", 1887},
      {"10:00", 10923},                // 10923.42
      {"1092:16", 1193182},            // exactly 65536 s: the start of that tick
      {"1092:15.999999999", 1193181},  // a nanosecond before it
      {"tick:0", 0},
      {"tick:1139", 1139},
      {"tick:9999999999999999999", 9999999999999999999ull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_moment(c.text), std::optional<std::uint64_t>(c.tick)) << c.text;
  }
}

TEST(MomentTest, RejectsWhatIsNoMoment) {
  for (const char* text : {"",
                           "1",
                           "62.5",
                           "spiral",
                           ":00",
                           "1:",
                           "1:2",
                           "1:2.5",
                           "1:002",
                           "1:60",
                           "1:99.9",
                           "-1:00",
                           "+1:00",
                           " 1:00",
                           "1:00 ",
                           "1:00.",
                           "1:00.1234567890",
                           "1:00.-5",
                           "1:0x",
                           "1:02:03",
                           "1234567:00",
                           "tick:",
                           "tick:-1",
                           "tick:+1",
                           "tick:1.5",
                           "tick: 1",
                           "tick:1e3",
                           "TICK:1",
                           "tick:18446744073709551616",
                           "1:00,5"}) {
    EXPECT_EQ(parse_moment(text), std::nullopt) << '\'' << text << '\'';
  }
}

TEST(MomentTest, ClockTextIsTheWholeSecondsAtTheTickStart) {
  const struct {
    std::uint64_t tick;
    const char* text;
  } cases[] = {{0, "0:00"},
               {18, "0:00"},
               {19, "0:01"},
               {564, "0:30"},
               {565, "0:31"},
               {1092, "0:59"},
               {1093, "1:00"},
               {1887, "1:43"},
               {10923, "9:59"},
               {10924, "10:00"},
               // tick * 65536 outgrows 64 bits here
               {UINT64_MAX, "16886580303963535:48"}};
  for (const auto& c : cases) EXPECT_EQ(clock_text(c.tick), c.text) << c.tick;
}

TEST(MomentTest, MomentTextIsTheShortestThatReadsBackAsTheTick) {
  EXPECT_EQ(moment_text(0), "0:00.0");
  EXPECT_EQ(moment_text(1137), "1:02.5");
  EXPECT_EQ(moment_text(1), "0:00.1");   // 0.0549 to 0.1099 s
  EXPECT_EQ(moment_text(2), "0:00.11");  // 0.1099 to 0.1648 s: no tenth in it
  EXPECT_EQ(moment_text(73), "0:04.01");
  EXPECT_EQ(moment_text(1092390728), "999999:59.0");  // the last tick six digits of minutes reach
  // Ticks whose start in hundredths of a second is past 64 bits.
  EXPECT_EQ(moment_text(9999999999999999999ull), "9154233525704097:40.2");
  EXPECT_EQ(moment_text(UINT64_MAX - 1), "16886580303963535:48.2");
  for (std::uint64_t tick = 0; tick < 20000; ++tick) {
    const std::string text = moment_text(tick);
    ASSERT_EQ(parse_moment(text), std::optional<std::uint64_t>(tick)) << text;
    const std::size_t decimals = text.size() - text.find('.') - 1;
    if (decimals == 2) {
      // No reading of one decimal falls in the tick: the one-decimal form is a neighbour's.
      const std::string shorter = text.substr(0, text.size() - 1);
      EXPECT_NE(parse_moment(shorter), std::optional<std::uint64_t>(tick)) << text;
    }
  }
}

}  // namespace
}  // namespace vortex::services
