#include "app/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/scene_timing.h"
#include "app_fixture.h"
#include "data/reference_trace.h"
#include "demo/scenes.h"
#include "demo/sequence.h"
#include "gfx/runtime_error.h"
#include "services/random.h"

namespace vortex::app {
namespace {

using testing::kDefaultGrey;
using testing::kOpeningTicks;
using testing::ramp_entry;
using testing::SessionTest;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --- Start-up and the opening -----------------------------------------------------------

class StartUp : public SessionTest {
 protected:
  void start_up() { demo::start_up(session->demo); }
};

TEST_F(StartUp, TheGreyHoldLasts73TicksFromClockZero) {
  start_up();
  EXPECT_EQ(host.tick_count(), kOpeningTicks);
  EXPECT_EQ(session->runtime.pacing.wait_calls(), 1u);
}

TEST_F(StartUp, DuringTheHoldTheWholeScreenIsColour7ThroughTheDefaultPalette) {
  std::vector<std::uint64_t> grey_ticks;
  host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) {
    if (screen_is(7) && s.palette.entries == gfx::default_palette() &&
        s.palette.entries[7] == kDefaultGrey) {
      grey_ticks.push_back(t);
    }
  });
  start_up();
  ASSERT_EQ(grey_ticks.size(), kOpeningTicks);
  EXPECT_EQ(grey_ticks.front(), 1u);
  EXPECT_EQ(grey_ticks.back(), kOpeningTicks);
}

TEST_F(StartUp, LeavesExactlyThePaletteRampAndAClearScreen) {
  start_up();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(entry(i), ramp_entry(i)) << "entry " << i;
  const struct {
    int index;
    testing::Rgb rgb;
  } examples[] = {{0, {0, 0, 0}},      {3, {0, 0, 0}},      {7, {0, 1, 1}},     {8, {1, 2, 2}},
                  {160, {20, 40, 40}}, {240, {30, 60, 60}}, {255, {31, 63, 63}}};
  for (const auto& e : examples) EXPECT_EQ(entry(e.index), e.rgb) << "entry " << e.index;
  for (int i = 0; i < 64; ++i) {
    for (int k = 1; k < 4; ++k) {
      EXPECT_EQ(entry(4 * i + k)[1], entry(4 * i)[1]);
      EXPECT_EQ(entry(4 * i + k)[2], entry(4 * i)[2]);
    }
  }
  EXPECT_TRUE(screen_is(0));
}

TEST_F(StartUp, StateBeforeTheFirstSceneIsPiAndZeros) {
  start_up();
  const demo::DemoState& state = session->demo.state;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(state.pi), 0x40490FDBu);
  EXPECT_EQ(state.frame_counter, 0.0f);
  for (std::size_t i = 0; i < state.point_x.size(); ++i) {
    ASSERT_EQ(state.point_x[i], 0.0f) << i;
    ASSERT_EQ(state.point_y[i], 0.0f) << i;
    ASSERT_EQ(state.point_z[i], 0.0f) << i;
  }
}

TEST_F(StartUp, TheGeneratorIsSeededWith150AndNotYetDrawnFrom) {
  start_up();
  services::Random fresh;
  fresh.seed_random(150.0);
  EXPECT_EQ(session->runtime.random.state(), fresh.state());
  EXPECT_EQ(session->runtime.random.draws(), 0u);
}

TEST_F(StartUp, ArmsSlots15To18ForEscapeInEachLockState) {
  start_up();
  const services::KeyTrap& trap = session->runtime.trap;
  const std::uint8_t flags[] = {0x00, 0x20, 0x40, 0x60};
  for (int slot = 15; slot <= 18; ++slot) {
    const services::TrapKey& key = trap.slot(slot);
    EXPECT_TRUE(key.defined && key.enabled && key.handler) << slot;
    EXPECT_EQ(key.flags, flags[slot - 15]) << slot;
    EXPECT_EQ(key.scan_code, 1) << slot;
  }
  for (int slot = 19; slot <= 25; ++slot) EXPECT_FALSE(trap.slot(slot).defined) << slot;
}

// Escape (scan code 1) with each status byte, arriving at tick 10 of the hold.
TEST(EscapeDuringTheHold, EndsTheRunAtOnceBeforeTheRampInEveryLockState) {
  const std::uint8_t statuses[] = {0x00,
                                   services::kNumLock,
                                   services::kCapsLock,
                                   services::kNumLock | services::kCapsLock,
                                   services::kScrollLock,
                                   services::kInsert};
  for (std::uint8_t status : statuses) {
    platform::HeadlessHost fresh_host;
    Session s(fresh_host);
    fresh_host.schedule_key_byte(10, 0x01, status);
    std::vector<int> scenes;
    std::ostringstream errors;
    EXPECT_EQ(s.play([&](int scene) { scenes.push_back(scene); }, errors), 0) << int(status);
    EXPECT_EQ(fresh_host.tick_count(), 10u) << int(status);
    EXPECT_EQ(s.screen.palette.entries[7], kDefaultGrey) << int(status);
    EXPECT_EQ(scenes, std::vector<int>{1}) << int(status);
    EXPECT_TRUE(errors.str().empty());
  }
}

TEST(EscapeDuringTheHold, WithShiftCtrlOrAltHeldOrOnReleaseDoesNotEndIt) {
  const std::uint8_t statuses[] = {services::kRightShift, services::kLeftShift, services::kCtrl,
                                   services::kAlt, services::kNumLock | services::kLeftShift};
  for (std::uint8_t status : statuses) {
    platform::HeadlessHost fresh_host;
    Session s(fresh_host);
    fresh_host.schedule_key_byte(10, 0x01, status);
    fresh_host.schedule_key_byte(11, 0x81, 0x00);  // a release alone
    demo::start_up(s.demo);
    EXPECT_EQ(fresh_host.tick_count(), kOpeningTicks) << int(status);
    EXPECT_EQ(s.screen.palette.entries[255], ramp_entry(255)) << int(status);
  }
}

// --- The whole sequence -----------------------------------------------------------------

TEST_F(SessionTest, TheSequenceRunsTheEightScenesInOrderAndEndsWithStatus0) {
  std::vector<int> scenes;
  EXPECT_EQ(session->play([&](int scene) { scenes.push_back(scene); }, err), 0);
  EXPECT_EQ(scenes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(session->runtime.trap.ending());
  EXPECT_TRUE(err.str().empty());
}

TEST_F(SessionTest, ARunTimeErrorIsOneLineAndStatus1) {
  host.set_tick_listener([](std::uint64_t t, const gfx::Screen&) {
    if (t == 5) throw RuntimeError(kIllegalFunctionCall);
  });
  EXPECT_EQ(session->play(nullptr, err), 1);
  EXPECT_EQ(err.str(), "vortex: run-time error 5: Appel de fonction interdit\n");
  EXPECT_EQ(host.tick_count(), 5u);
}

TEST_F(SessionTest, AnExportThatFailsMidRunIsOneLineAndStatus1) {
  const std::filesystem::path taken =
      std::filesystem::temp_directory_path() / ("vortex_run_" + std::to_string(::getpid()));
  std::filesystem::create_directories(taken);  // a directory where the picture should go
  Options options;
  options.png_at.push_back({5, taken.string()});
  const int status = run_headless(options, host, *session, out, err);
  std::filesystem::remove_all(taken);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str().rfind("vortex: cannot write " + taken.string() + ": ", 0), 0u) << err.str();
  EXPECT_EQ(lines_of(err.str()).size(), 1u);
  EXPECT_TRUE(out.str().empty()) << "no summary after a failed run";
}

TEST(HeadlessSummary, GivesWaitsTicksAndDemoSecondsToTwoDecimals) {
  EXPECT_EQ(headless_summary(1, 73), "headless run: 1 waits, 73 ticks, 4.01 s");
  EXPECT_EQ(headless_summary(2079, 1821), "headless run: 2079 waits, 1821 ticks, 100.02 s");
  EXPECT_EQ(headless_summary(0, 0), "headless run: 0 waits, 0 ticks, 0.00 s");
}

TEST_F(SessionTest, AHeadlessRunPrintsTheSummaryOfTheReferenceRun) {
  EXPECT_EQ(run_headless(Options{}, host, *session, out, err), 0);
  EXPECT_EQ(out.str(), reference::summary() + "\n");
  EXPECT_EQ(host.tick_count(), reference::trace().end.t);
  EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(SessionTest, WhenTracingTheSummaryGoesToStderr) {
  Options options;
  options.trace = true;
  EXPECT_EQ(run_headless(options, host, *session, out, err), 0);
  EXPECT_EQ(out.str().rfind("# ", 0), 0u);
  EXPECT_EQ(out.str().find("headless run:"), std::string::npos);
  EXPECT_EQ(err.str().rfind("headless run: ", 0), 0u) << err.str();
}

TEST_F(SessionTest, TimingReportsEachSceneBesideItsHeadlessTicksOnStderr) {
  Options options;
  options.timing = true;
  EXPECT_EQ(run_headless(options, host, *session, out, err), 0);
  const std::vector<std::string> lines = lines_of(err.str());
  ASSERT_EQ(lines.size(), 11u) << err.str();  // heads, 8 scenes, whole run, verdict
  EXPECT_EQ(lines[0], timing_header());
  EXPECT_TRUE(std::regex_search(lines[1], std::regex("^timing: opening +73 +73 "))) << lines[1];
  for (int scene = 1; scene <= 8; ++scene) {
    const std::string prefix = "timing: " + std::string(demo::scene_name(scene)) + " ";
    EXPECT_EQ(lines[static_cast<std::size_t>(scene)].rfind(prefix, 0), 0u) << prefix;
  }
  EXPECT_EQ(lines[9].rfind("timing: whole run ", 0), 0u) << lines[9];
  EXPECT_EQ(lines[10], "timing: every scene took its headless ticks");
}

// The timing watches the waits beside the trace, which still sees every one of them.
TEST(Timing, LeavesTheTraceAsItIs) {
  std::string traces[2];
  for (const bool timing : {false, true}) {
    Options options;
    options.trace = true;
    options.timing = timing;
    platform::HeadlessHost host;
    std::ostringstream out, err;
    ASSERT_EQ(run_headless(options, host, out, err), 0) << err.str();
    traces[timing] = out.str();
  }
  EXPECT_EQ(traces[0], traces[1]);
}

// --start-at: the scenes before run unseen on a virtual clock, the rest on the real host.
TEST(StartAt, TheSkippedOpeningPassesNoTimeOnTheRealHost) {
  std::ostringstream out, err;
  platform::HeadlessHost whole;
  ASSERT_EQ(run(Options{}, whole, out, err), 0);

  Options from_spiral;
  from_spiral.start_at = 2;
  platform::HeadlessHost real;
  ASSERT_EQ(run(from_spiral, real, out, err), 0);
  EXPECT_EQ(real.tick_count(), whole.tick_count() - kOpeningTicks);
  EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST(StartAt, EscapeStillEndsTheRunWhileFastForwarding) {
  Options from_finale;
  from_finale.start_at = 8;
  platform::HeadlessHost real;
  real.schedule_key_byte(0, 0x01, 0x00);
  std::ostringstream out, err;
  from_finale.timing = true;
  ASSERT_EQ(run(from_finale, real, out, err), 0);
  const std::vector<std::string> lines = lines_of(err.str());
  ASSERT_EQ(lines.size(), 4u) << err.str();  // heads, the opening, whole run, verdict
  EXPECT_TRUE(std::regex_search(lines[1], std::regex("^timing: opening +0 +73 "))) << lines[1];
  EXPECT_EQ(lines[3], "timing: off the headless ticks: opening -73");
}

}  // namespace
}  // namespace vortex::app
