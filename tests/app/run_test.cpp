/*
 * Runs the demo on a headless host and checks its exit status, what it writes to the two output
 * streams and how far the host's tick counter gets. The HeadlessRunTest cases pass the fixture's
 * host, run and streams to run_headless; the others make their own host, and those about starting
 * late call run with a seek target. The last tests check the step that turns a failed standard
 * output into a failed status, once through a child process.
 */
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
#include "child_process.h"
#include "data/reference_trace.h"
#include "demo/checkpoint.h"
#include "demo/scenes.h"
#include "demo/sequence.h"
#include "gfx/runtime_error.h"
#include "scratch_directory.h"
#include "services/random.h"

namespace vortex::app {
namespace {

using testing::HeadlessRunTest;
using testing::kOpeningTicks;

// Splits at newlines without keeping them. A final newline adds no empty line, so the size of the
// result is the number of lines printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(HeadlessRunTest, AnExportThatFailsMidRunIsOneLineAndStatus1) {
  const std::filesystem::path taken =
      std::filesystem::temp_directory_path() / ("vortex_run_" + std::to_string(::getpid()));
  std::filesystem::create_directories(taken);  // a directory where the picture should go
  Options options;
  options.png_at.push_back({5, taken.string()});
  const int status = run_headless(options, host, *run, out, err);
  // Removed before the checks, so the directory is gone whatever they find.
  std::filesystem::remove_all(taken);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str().rfind("vortex: cannot write " + taken.string() + ": ", 0), 0u) << err.str();
  EXPECT_EQ(lines_of(err.str()).size(), 1u);
  EXPECT_TRUE(out.str().empty()) << "no summary after a failed run";
}

TEST(HeadlessSummary, GivesWaitsTicksAndDemoSecondsToTwoDecimals) {
  // The seconds follow from the ticks at about 18.2065 a second: 73 ticks are 4.0096 s, shown as
  // 4.01. The longer run tells that rate from a plain 18.2, which would give 100.05 for 1821
  // ticks. The number of waits does not affect the time.
  EXPECT_EQ(headless_summary(1, 73), "headless run: 1 waits, 73 ticks, 4.01 s");
  EXPECT_EQ(headless_summary(2079, 1821), "headless run: 2079 waits, 1821 ticks, 100.02 s");
  EXPECT_EQ(headless_summary(0, 0), "headless run: 0 waits, 0 ticks, 0.00 s");
}

TEST_F(HeadlessRunTest, AHeadlessRunPrintsTheSummaryOfTheReferenceRun) {
  EXPECT_EQ(run_headless(Options{}, host, *run, out, err), 0);
  EXPECT_EQ(out.str(), reference::summary() + "\n");
  EXPECT_EQ(host.tick_count(), reference::trace().end.t);
  EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(HeadlessRunTest, WhenTracingTheSummaryGoesToStderr) {
  Options options;
  options.trace = true;
  EXPECT_EQ(run_headless(options, host, *run, out, err), 0);
  // The standard output then belongs to the trace, which starts with its "# " line; a summary
  // mixed into it would spoil it for a reader of traces.
  EXPECT_EQ(out.str().rfind("# ", 0), 0u);
  EXPECT_EQ(out.str().find("headless run:"), std::string::npos);
  EXPECT_EQ(err.str().rfind("headless run: ", 0), 0u) << err.str();
}

TEST_F(HeadlessRunTest, TimingReportsEachSceneBesideItsHeadlessTicksOnStderr) {
  Options options;
  options.timing = true;
  EXPECT_EQ(run_headless(options, host, *run, out, err), 0);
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
    // The flag is the index: the trace without timing goes to 0 and the one with timing to 1.
    traces[timing] = out.str();
  }
  EXPECT_EQ(traces[0], traces[1]);
}

// --start-at: the scenes before are reached unseen, then the host plays on with its counter
// set to the run's.
TEST(StartAt, TheSkippedOpeningPassesNoTimeOnTheHostWhoseCounterIsTheRuns) {
  // A whole run is played first to supply the tick count that the late start must also end on.
  std::ostringstream out, err;
  platform::HeadlessHost whole;
  ASSERT_EQ(run(Options{}, whole, out, err), 0);

  Options from_spiral;
  from_spiral.start_at = demo::SeekTarget{0, 2};
  platform::HeadlessHost later;
  std::vector<std::uint64_t> ticks;
  later.set_tick_listener([&](std::uint64_t t, const gfx::Screen&) { ticks.push_back(t); });
  ASSERT_EQ(run(from_spiral, later, out, err), 0);
  // The listener hears nothing of the skipped opening, so its calls number the whole run's ticks
  // less kOpeningTicks, and the first one reports the tick just after the opening.
  ASSERT_EQ(ticks.size(), whole.tick_count() - kOpeningTicks) << "the host idles from the spiral";
  EXPECT_EQ(ticks.front(), kOpeningTicks + 1);
  EXPECT_EQ(later.tick_count(), whole.tick_count());
  EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST(StartAt, EscapeDuringTheUnseenStartEndsTheRunAsTheStartSceneBegins) {
  Options from_finale;
  from_finale.start_at = demo::SeekTarget{0, 8};
  platform::HeadlessHost later;
  // The key is due at tick 0, before the finale is reached. The unseen scenes must not consume it
  // or stop for it: the run gets to its start scene and ends there, after 0 ticks of the finale.
  later.schedule_key_byte(0, 0x01, 0x00);
  std::ostringstream out, err;
  from_finale.timing = true;
  ASSERT_EQ(run(from_finale, later, out, err), 0);
  const std::vector<std::string> lines = lines_of(err.str());
  ASSERT_EQ(lines.size(), 4u) << err.str();  // heads, the finale, whole run, verdict
  EXPECT_TRUE(std::regex_search(lines[1], std::regex("^timing: finale +0 "))) << lines[1];
  // The starts are indexed from 0, so entry 7 belongs to scene 8, the finale.
  EXPECT_EQ(later.tick_count(), demo::CheckpointTable::whole_run().timeline().scene_starts[7]);
}

// A standard output that cannot be written (the trace sent to a full disk) fails the run.
TEST(CheckedOutputStatus, AFailedOutputTurnsSuccessInto1WithOneLine) {
  std::ostringstream broken, err;
  broken.setstate(std::ios::badbit);
  EXPECT_EQ(checked_output_status(0, broken, err), 1);
  EXPECT_EQ(err.str(), "vortex: cannot write the standard output\n");
}

TEST(CheckedOutputStatus, KeepsEveryOtherStatus) {
  // Each case pairs the run's status with whether its output stream has failed; a failed stream
  // matters only to a run that would otherwise have succeeded.
  const struct {
    int status;
    bool output_failed;
  } cases[] = {{0, false}, {1, false}, {2, false}, {143, false}, {1, true}, {2, true}, {130, true}};
  for (const auto& c : cases) {
    std::ostringstream out, err;
    if (c.output_failed) out.setstate(std::ios::badbit);
    EXPECT_EQ(checked_output_status(c.status, out, err), c.status) << c.status;
    EXPECT_TRUE(err.str().empty()) << "the run's own line says what went wrong";
  }
}

TEST(CheckedOutputStatus, TheTraceToAFullDeviceIsStatus1) {
  const testing::ScratchDirectory dir("vortex_output_check");
  testing::ChildSetup setup;
  setup.args = {"--trace"};
  // The child gets the device as its standard output, while its errors go to a file that can be
  // read once it has ended.
  setup.out = "/dev/full";
  setup.err = dir.file("err");
  EXPECT_EQ(testing::exit_status(testing::spawn(setup)), 1);
  const std::string err = testing::slurp(setup.err);
  EXPECT_NE(err.find("vortex: cannot write the standard output\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace vortex::app
