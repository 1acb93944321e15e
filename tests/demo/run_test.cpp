// How a run ends: every way out maps to one outcome with its exit status and its one line.
#include "demo/run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "demo/run_fixture.h"
#include "gfx/runtime_error.h"
#include "services/output_error.h"
#include "services/stop_request.h"

namespace vortex::demo {
namespace {

using testing::RunTest;

TEST_F(RunTest, TheSequenceRunsTheEightScenesInOrderAndEndsWithStatus0) {
  std::vector<int> scenes;
  const RunOutcome outcome = run->play({.on_scene = [&](int scene) { scenes.push_back(scene); }});
  EXPECT_EQ(outcome.exit_status(), 0);
  EXPECT_EQ(outcome.end, RunEnd::finished);
  EXPECT_EQ(scenes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The last scene leaves through the program end and does not simply return, so ending() is set
  // after a normal finish too. The outcome must still be finished, not escaped.
  EXPECT_TRUE(run->runtime.trap.ending());
  EXPECT_EQ(outcome.line(), "");
}

TEST_F(RunTest, ARunTimeErrorIsOneLineAndStatus1) {
  host.set_tick_listener([](std::uint64_t t, const gfx::Screen&) {
    // Thrown from inside the opening hold, this has to travel up through the wait to play(), which
    // turns it into an outcome. The 5 in the expected line is the error's code, not the tick.
    if (t == 5) throw RuntimeError(kIllegalFunctionCall);
  });
  const RunOutcome outcome = run->play();
  EXPECT_EQ(outcome.exit_status(), 1);
  EXPECT_EQ(outcome.end, RunEnd::runtime_error);
  EXPECT_EQ(outcome.line(), "vortex: run-time error 5: Appel de fonction interdit");
  EXPECT_EQ(host.tick_count(), 5u);
}

TEST_F(RunTest, AnOutputThatCannotBeWrittenIsOneLineAndStatus1) {
  bool opened = false;
  host.set_tick_listener([](std::uint64_t t, const gfx::Screen&) {
    if (t == 9) throw services::OutputError("run.gif", "No space left on device");
  });
  const RunOutcome outcome = run->play({.before = [&] { opened = true; }});
  // The before hook completed, so this failure comes from a write during the run, unlike one
  // raised by the hook itself.
  EXPECT_TRUE(opened);
  EXPECT_EQ(outcome.end, RunEnd::output_failed);
  EXPECT_EQ(outcome.exit_status(), 1);
  EXPECT_EQ(outcome.line(), "vortex: cannot write run.gif: No space left on device");
  EXPECT_EQ(host.tick_count(), 9u);
}

// The hook's exception is caught by play() as well, giving the same kind of line and status as a
// later write failure. Not even scene 1 is announced.
TEST_F(RunTest, AnOutputThatCannotBeOpenedEndsTheRunBeforeItsFirstStep) {
  bool started = false;
  const RunOutcome outcome =
      run->play({.before = [] { throw services::OutputError("frames", "Permission denied"); },
                 .on_scene = [&](int) { started = true; }});
  EXPECT_EQ(outcome.line(), "vortex: cannot write frames: Permission denied");
  EXPECT_EQ(outcome.exit_status(), 1);
  EXPECT_FALSE(started);
}

TEST_F(RunTest, TheHostStoppingTheRunIsAnOrderlyEnd) {
  host.set_tick_listener([](std::uint64_t t, const gfx::Screen&) {
    // Tick 300 lies beyond the 73-tick opening, so the stop arrives while a later scene is
    // running. Unlike a signal, it gives status 0 and no line.
    if (t == 300) throw services::HostStop{};
  });
  const RunOutcome outcome = run->play();
  EXPECT_EQ(outcome.end, RunEnd::host_stopped);
  EXPECT_EQ(outcome.exit_status(), 0);
  EXPECT_EQ(outcome.line(), "");
  EXPECT_EQ(host.tick_count(), 300u);
}

// A stop request is made through free functions and belongs to no particular run, so it would
// outlast the test that made it. Clearing it on both sides keeps it from ending a neighbouring
// test's run.
class StopRequests : public RunTest {
 protected:
  StopRequests() { services::clear_stop_request(); }
  ~StopRequests() override { services::clear_stop_request(); }
};

TEST_F(StopRequests, AStopIsStatus128PlusTheSignalWithOneLine) {
  const struct {
    int signal;
    int status;
    // SIGINT is 2, so its status is 128 + 2 = 130. SIGALRM has no name in the line and appears by
    // its number, 14.
    const char* line;
  } cases[] = {{SIGINT, 130, "vortex: stopped by SIGINT"},
               {SIGTERM, 143, "vortex: stopped by SIGTERM"},
               {SIGHUP, 129, "vortex: stopped by SIGHUP"},
               {SIGALRM, 142, "vortex: stopped by signal 14"}};
  for (const auto& c : cases) {
    const RunOutcome outcome = RunOutcome::stopped_by(c.signal);
    EXPECT_EQ(outcome.exit_status(), c.status) << c.signal;
    EXPECT_EQ(outcome.line(), c.line) << c.signal;
  }
}

TEST_F(StopRequests, AStopAtAWaitEndsTheRunThere) {
  host.set_tick_listener([](std::uint64_t t, const gfx::Screen&) {
    // The listener only records the request and returns normally. The wait must notice it by
    // itself, before another tick passes, for the count to stay at 500.
    if (t == 500) services::request_stop(SIGTERM);
  });
  const RunOutcome outcome = run->play();
  EXPECT_EQ(outcome.end, RunEnd::signalled);
  EXPECT_EQ(outcome.exit_status(), 143);
  EXPECT_EQ(host.tick_count(), 500u);
}

TEST_F(StopRequests, AStopDuringTheLastStepsAfterTheLastWaitStillStopsTheRun) {
  // The observer hears of end_program, after every wait: the request comes just before the
  // run would count as ended normally.
  struct StopAtEnd : services::WaitObserver {
    void on_wait(services::WaitKind, std::uint64_t, const gfx::Screen&) override {}
    // No wait follows this call, so a check made only at waits would miss the request. play() has
    // to look once more before it reports a normal finish.
    void on_end(std::uint64_t, const gfx::Screen&) override { services::request_stop(SIGINT); }
  } observer;
  run->runtime.pacing.set_observer(&observer);
  const RunOutcome outcome = run->play();
  EXPECT_EQ(outcome.exit_status(), 130);
  EXPECT_EQ(outcome.line(), "vortex: stopped by SIGINT");
}

}  // namespace
}  // namespace vortex::demo
