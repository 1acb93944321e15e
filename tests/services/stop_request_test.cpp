/*
 * Checks that a stop request ends the pacing waits by an exception that carries the signal number.
 * The host raises the request from inside its own idle, so a wait sees it arrive between two of
 * its passes, and the tick counter then shows how far the wait got. The request lives outside the
 * fixture's objects, so it must be cleared between cases.
 */
#include "services/stop_request.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>

#include "services/clock.h"
#include "services_fixture.h"

namespace vortex::services {
namespace {

using testing::CountingHost;

// A host whose counter passes `stop_at` with a stop request from outside, as a signal
// arriving during that tick makes.
class SignalledHost : public CountingHost {
 public:
  void idle(const gfx::Screen& screen) override {
    CountingHost::idle(screen);
    // Compared after the base class has advanced the counter, so the default stop_at of 0 never
    // matches in a run that starts at tick 0.
    if (ticks == stop_at) request_stop(signal);
  }
  std::uint64_t stop_at = 0;
  int signal = SIGTERM;
};

class StopRequestTest : public ::testing::Test {
 protected:
  // Cleared on both sides of a test, since a request left pending would make the next wait throw
  // at once.
  StopRequestTest() : pacing(host, trap, screen) { clear_stop_request(); }
  ~StopRequestTest() override { clear_stop_request(); }

  // The signal of the StopRequested the wait threw, or 0 when it returned.
  int stop_of(const std::function<void()>& wait) {
    // Only StopRequested is turned into a number; another exception leaves the helper and fails
    // the test. 0 can mean a normal return because signal numbers are positive.
    try {
      wait();
    } catch (const StopRequested& stop) {
      return stop.signal;
    }
    return 0;
  }

  SignalledHost host;
  KeyTrap trap;
  gfx::Screen screen;
  // Declared last, so the host, trap and screen handed to its constructor already exist.
  Pacing pacing;
};

TEST_F(StopRequestTest, EveryWaitUnwindsAtItsNextPassAfterTheRequest) {
  const struct {
    const char* name;
    std::function<void(Pacing&)> wait;
  } waits[] = {
      {"hold_seconds", [](Pacing& p) { p.hold_seconds(4); }},
      {"wait_next_tick", [](Pacing& p) { p.wait_next_tick(); }},
      {"wait_next_tick_if", [](Pacing& p) { p.wait_next_tick_if(TickCondition::modulus_7, 0); }},
  };
  for (const auto& w : waits) {
    // The request and the counter outlast each row: without this reset the second wait would throw
    // before its first tick.
    clear_stop_request();
    host.ticks = 0;
    host.stop_at = 1;
    host.signal = SIGINT;
    EXPECT_EQ(stop_of([&] { w.wait(pacing); }), SIGINT) << w.name;
    EXPECT_EQ(host.ticks, 1u) << w.name << ": no further tick passes";
  }
}

TEST_F(StopRequestTest, AHoldStopsAtTheTickOfTheRequestInsteadOfItsEnd) {
  host.stop_at = 10;
  EXPECT_EQ(stop_of([&] { pacing.hold_seconds(4); }), SIGTERM);
  EXPECT_EQ(host.ticks, 10u);
}

TEST_F(StopRequestTest, APendingRequestStopsAWaitBeforeAnyTickPasses) {
  request_stop(SIGTERM);
  EXPECT_EQ(stop_of([&] { pacing.wait_next_tick(); }), SIGTERM);
  EXPECT_EQ(host.ticks, 0u);
}

TEST_F(StopRequestTest, WithoutARequestTheWaitsRunToTheirEnd) {
  host.stop_at = 1000;  // beyond the hold
  EXPECT_EQ(stop_of([&] { pacing.hold_seconds(4); }), 0);
  // 4 s is about 72.8 ticks, so the hold ends at tick 73.
  EXPECT_EQ(host.ticks, 73u);
}

TEST_F(StopRequestTest, TheFirstRequestCountsUntilCleared) {
  EXPECT_EQ(stop_request(), 0);
  request_stop(SIGINT);
  // The later SIGTERM must not replace the pending SIGINT.
  request_stop(SIGTERM);
  EXPECT_EQ(stop_request(), SIGINT);
  clear_stop_request();
  EXPECT_EQ(stop_request(), 0);
  request_stop(SIGTERM);
  EXPECT_EQ(stop_request(), SIGTERM);
}

}  // namespace
}  // namespace vortex::services
