// --loop on the virtual clock: after the finale the opening plays again, and the second pass
// is the first one over again, tick for tick, until Escape ends it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include "app/run.h"
#include "data/reference_trace.h"
#include "demo/run_fixture.h"
#include "demo/seek.h"
#include "export/crc.h"
#include "platform/headless_host.h"
#include "services/key_trap.h"

namespace vortex::app {
namespace {

using demo::testing::kDefaultGrey;
using demo::testing::kOpeningTicks;

struct Frame {
  std::uint32_t pixels_crc = 0;
  std::uint32_t palette_crc = 0;
  bool grey = false;  // the opening's screen: every pixel colour 7, shown in the default grey
  bool operator==(const Frame&) const = default;
};

// A looping run on the headless host, ended by Escape at the escape_at-th tick the counter
// reaches across the passes (each pass counts from its own start); frames[k] is the screen as
// the counter reached a tick the k-th time.
struct LoopedRun {
  LoopedRun(int start_scene, std::uint64_t escape_at, std::uint64_t host_start = 0) {
    // Each pass sets the counter to the run's, whatever it stood at.
    host.set_tick(host_start);
    host.set_tick_listener([this, escape_at](std::uint64_t, const gfx::Screen& screen) {
      bool grey = screen.palette.entries[7] == kDefaultGrey;
      for (std::uint8_t p : screen.pixels) grey = grey && p == 7;
      frames.push_back({exporting::pixels_crc(screen), exporting::palette_crc(screen), grey});
      // The key arrives in this tick, after the screen is seen.
      if (frames.size() == escape_at + 1) host.schedule_key_byte(0, services::kEscapeScanCode, 0);
    });
    Options options;
    options.loop = true;
    if (start_scene > 1) options.start_at = demo::SeekTarget{0, start_scene};
    status = run(options, host, out, err);
  }

  platform::HeadlessHost host;
  std::vector<Frame> frames{Frame{}};  // frames[k]: as the counter reached a tick the k-th time
  std::ostringstream out;
  std::ostringstream err;
  int status = -1;
};

TEST(Loop, AfterTheFinaleTheOpeningAndTheScenesPlayAgainTickForTick) {
  const std::uint64_t run_ticks = reference::trace().end.t;
  const std::uint64_t second_pass = 600;  // into the torus
  const LoopedRun looped(1, run_ticks + second_pass);
  EXPECT_EQ(looped.status, 0) << looped.err.str();
  EXPECT_TRUE(looped.out.str().empty() && looped.err.str().empty()) << looped.err.str();
  ASSERT_EQ(looped.frames.size(), run_ticks + second_pass + 1) << "Escape ended the second pass";
  const auto& frames = looped.frames;
  // The first pass is the whole run: grey for the opening's hold, and not grey after it.
  EXPECT_TRUE(frames[1].grey && frames[kOpeningTicks - 1].grey);
  EXPECT_FALSE(frames[run_ticks].grey);
  // Then the grey hold again, and everything after it as the first time.
  EXPECT_TRUE(frames[run_ticks + 1].grey);
  EXPECT_TRUE(frames[run_ticks + kOpeningTicks - 1].grey);
  EXPECT_FALSE(frames[run_ticks + kOpeningTicks + 1].grey);
  for (std::uint64_t t = 1; t <= second_pass; ++t) {
    ASSERT_EQ(frames[run_ticks + t], frames[t]) << "tick " << t << " of the second pass";
  }
}

TEST(Loop, EveryPassPlaysAsAWholeRunHoweverLongTheHostHasRun) {
  // 40 days of ticks: a clock counted from the host's start would have lost the tick by now.
  const std::uint64_t forty_days = 40ull * 86400 * 1193182 / 65536;
  const std::uint64_t run_ticks = reference::trace().end.t;
  const LoopedRun fresh(1, run_ticks);
  const LoopedRun late(1, run_ticks, forty_days);
  EXPECT_EQ(late.status, 0) << late.err.str();
  ASSERT_EQ(late.frames.size(), fresh.frames.size());
  for (std::uint64_t t = 1; t <= run_ticks; ++t) ASSERT_EQ(late.frames[t], fresh.frames[t]) << t;
}

TEST(Loop, AStartSceneIsOnlyTheFirstPassesStart) {
  // From the finale: the finale's ticks, then the opening's grey hold.
  const std::uint64_t run_ticks = reference::trace().end.t;
  const LoopedRun whole(1, run_ticks + 10);
  const LoopedRun from_finale(8, 400);
  EXPECT_EQ(from_finale.status, 0) << from_finale.err.str();
  const auto& frames = from_finale.frames;
  ASSERT_EQ(frames.size(), 401u);
  // The first pass ends where the whole run does, with the same screen.
  std::uint64_t finale_ticks = 0;
  while (finale_ticks + 1 < frames.size() && !frames[finale_ticks + 1].grey) ++finale_ticks;
  ASSERT_GT(finale_ticks, 0u);
  ASSERT_LT(finale_ticks, 400u - kOpeningTicks) << "the opening came after the finale";
  EXPECT_EQ(frames[finale_ticks], whole.frames[run_ticks]);
  for (std::uint64_t t = 1; t < kOpeningTicks; ++t) {
    EXPECT_TRUE(frames[finale_ticks + t].grey) << t;
    EXPECT_EQ(frames[finale_ticks + t], whole.frames[t]) << t;
  }
}

// The window's way, on the virtual clock: a player host that is never paused and never asked
// to seek, whose counter each pass sets back to the run's. `shown` holds the screen at every
// idle, in the order of the idles, across the passes; Escape comes after `escape_after` idles.
class VirtualPlayerHost final : public demo::PlayerHost {
 public:
  explicit VirtualPlayerHost(std::size_t escape_after) : escape_after_(escape_after) {}

  std::uint64_t tick_count() override { return ticks_; }
  void idle(const gfx::Screen& screen) override {
    shown.push_back({exporting::pixels_crc(screen), exporting::palette_crc(screen), false});
    ++ticks_;
  }
  void poll_keys() override {
    if (shown.size() >= escape_after_) deliver_key_byte(services::kEscapeScanCode, 0);
  }
  std::optional<demo::SeekRequest> take_request() override { return std::nullopt; }
  void set_tick(std::uint64_t t) override { ticks_ = t; }
  void show(const gfx::Screen& /*screen*/) override {}
  bool paused() const override { return false; }

  std::vector<Frame> shown;

 private:
  std::size_t escape_after_;
  std::uint64_t ticks_ = 0;
};

TEST(Loop, OnThePlayerHostOfTheWindowTheSecondPassIsTheFirstOverAgain) {
  const std::size_t second_pass = 500;
  // One pass alone, the same run without --loop, for the screens of a pass.
  VirtualPlayerHost first(std::numeric_limits<std::size_t>::max());
  {
    std::ostringstream out, err;
    Options options;
    ASSERT_EQ(run(options, first, out, err), 0) << err.str();
  }
  const std::size_t pass = first.shown.size();
  ASSERT_GT(pass, 1000u);
  VirtualPlayerHost looped(pass + second_pass);
  std::ostringstream out, err;
  Options options;
  options.loop = true;
  EXPECT_EQ(run(options, looped, out, err), 0) << err.str();
  ASSERT_GE(looped.shown.size(), pass + second_pass);
  for (std::size_t i = 0; i < second_pass; ++i) {
    ASSERT_EQ(looped.shown[pass + i], first.shown[i]) << "idle " << i << " of the second pass";
  }
}

}  // namespace
}  // namespace vortex::app
