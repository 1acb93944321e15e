#include "export/trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "export_fixture.h"

namespace vortex::exporting {
namespace {

using testing::default_palette_crc;
using testing::ramp_crc;
using testing::StartUpRun;
using testing::uniform_pixels_crc;

char hex_digit(std::uint32_t v) {
  return "0123456789abcdef"[v & 15];
}

std::string hex8(std::uint32_t v) {
  std::string text;
  for (int shift = 28; shift >= 0; shift -= 4) text += hex_digit(v >> shift);
  return text;
}

TEST(TraceLines, WaitLineIsNumberKindTickAndTwoCrcsSeparatedByTabs) {
  EXPECT_EQ(trace_wait_line(1, services::WaitKind::hold, 0, 0x1234abcd, 0xdeadbeef),
            "1\thold\t0\t1234abcd\tdeadbeef");
  EXPECT_EQ(trace_wait_line(2079, services::WaitKind::tick_if, 2110, 0x0000000f, 0),
            "2079\ttick_if\t2110\t0000000f\t00000000");
  EXPECT_EQ(trace_wait_line(7, services::WaitKind::tick, 73, 0xffffffff, 0x00a0b0c0),
            "7\ttick\t73\tffffffff\t00a0b0c0");
}

TEST(TraceLines, EndLine) {
  EXPECT_EQ(trace_end_line(2110, 0x0badf00d, 0x12), "end\t2110\t0badf00d\t00000012");
}

TEST(TraceLines, KindNames) {
  EXPECT_EQ(wait_kind_name(services::WaitKind::hold), "hold");
  EXPECT_EQ(wait_kind_name(services::WaitKind::tick), "tick");
  EXPECT_EQ(wait_kind_name(services::WaitKind::tick_if), "tick_if");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(StartUpRun, TheOpeningTracesTheGreyHoldAndTheEndOnTheRamp) {
  std::ostringstream out;
  TraceWriter trace(out);
  trace.open();
  runtime.pacing.set_observer(&trace);
  run_start_up_and_end();
  // The caller of the run finishes the trace where the run ended.
  trace.finish(host.tick_count(), screen);
  const std::vector<std::string> lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 3u) << out.str();
  EXPECT_EQ(lines[0], "# n\tkind\tt\tpixels_crc\tpalette_crc");
  // The hold begins at tick 0 on the grey screen (colour 7 everywhere, default palette).
  EXPECT_EQ(lines[1],
            "1\thold\t0\t" + hex8(uniform_pixels_crc(7)) + "\t" + hex8(default_palette_crc()));
  // The program ends at tick 73 on a cleared screen with the ramp loaded.
  EXPECT_EQ(lines[2], "end\t73\t" + hex8(uniform_pixels_crc(0)) + "\t" + hex8(ramp_crc()));
}

TEST_F(StartUpRun, WaitsAreNumberedFromOne) {
  std::ostringstream out;
  TraceWriter trace(out);
  trace.open();
  runtime.pacing.set_observer(&trace);
  demo::start_up(d);
  d.wait_next_tick();
  d.hold_seconds(2);
  const std::vector<std::string> lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 4u) << out.str();
  EXPECT_EQ(lines[1].substr(0, 9), "1\thold\t0\t");
  // The tick wait is called at 73 and returns at 74; the 2 s hold from 74 ends at 111,
  // the first tick whose value is at least clock(74) + 2.
  EXPECT_EQ(lines[2].substr(0, 10), "2\ttick\t73\t");
  EXPECT_EQ(lines[3].substr(0, 10), "3\thold\t74\t");
  EXPECT_EQ(host.tick_count(), 111u);
}

}  // namespace
}  // namespace vortex::exporting
