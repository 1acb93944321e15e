#include "demo/fast_forward_host.h"

#include <gtest/gtest.h>

#include "gfx/screen.h"

namespace vortex::demo {
namespace {

// A real host stand-in: its own tick counter, advanced by the test or by idle.
class CountingHost : public services::Host {
 public:
  std::uint64_t tick_count() override { return ticks; }
  void idle(const gfx::Screen&) override {
    ++idles;
    ++ticks;
  }
  void poll_keys() override { ++polls; }

  std::uint64_t ticks = 0;
  int idles = 0;
  int polls = 0;
};

TEST(FastForwardHost, WhileFastForwardingTimeIsVirtualAndNothingIsShown) {
  CountingHost real;
  real.ticks = 500;
  FastForwardHost host(real);
  gfx::Screen screen;
  EXPECT_EQ(host.tick_count(), 0u);
  for (int i = 0; i < 73; ++i) host.idle(screen);
  EXPECT_EQ(host.tick_count(), 73u);
  EXPECT_EQ(real.idles, 0);
  EXPECT_EQ(real.polls, 73) << "keys are still read";
  EXPECT_TRUE(host.fast_forwarding());
}

TEST(FastForwardHost, AfterResumeTheCounterGoesOnFromWhereItStoodAtTheRealPace) {
  CountingHost real;
  real.ticks = 500;
  FastForwardHost host(real);
  gfx::Screen screen;
  for (int i = 0; i < 73; ++i) host.idle(screen);
  host.resume();
  EXPECT_FALSE(host.fast_forwarding());
  EXPECT_EQ(host.tick_count(), 73u);
  host.idle(screen);
  EXPECT_EQ(real.idles, 1);
  EXPECT_EQ(host.tick_count(), 74u);
  // Since resume() the real clock has gained 1 + 10 ticks, so the wrapper reads 73 + 11 = 84.
  real.ticks += 10;
  EXPECT_EQ(host.tick_count(), 84u);
  host.resume();  // a second resume changes nothing
  EXPECT_EQ(host.tick_count(), 84u);
}

}  // namespace
}  // namespace vortex::demo
