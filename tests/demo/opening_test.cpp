// Start-up and the opening: the grey hold, the palette ramp, the state the first scene finds,
// the armed Escape trap.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "demo/run_fixture.h"
#include "demo/scenes.h"
#include "services/random.h"

namespace vortex::demo {
namespace {

using testing::kDefaultGrey;
using testing::kOpeningTicks;
using testing::ramp_entry;
using testing::RunTest;

class StartUp : public RunTest {
 protected:
  void start_up() { demo::start_up(run->demo); }
};

TEST_F(StartUp, TheGreyHoldLasts73TicksFromClockZero) {
  start_up();
  EXPECT_EQ(host.tick_count(), kOpeningTicks);
  // One wait call covers all 73 ticks, so the hold is a single long wait and not a loop of short
  // ones.
  EXPECT_EQ(run->runtime.pacing.wait_calls(), 1u);
}

TEST_F(StartUp, DuringTheHoldTheWholeScreenIsColour7ThroughTheDefaultPalette) {
  std::vector<std::uint64_t> grey_ticks;
  host.set_tick_listener([&](std::uint64_t t, const gfx::Screen& s) {
    // The whole palette is compared with the default one, and entry 7 also with a literal, so a
    // change to default_palette() itself would show up here.
    if (screen_is(7) && s.palette.entries == gfx::default_palette() &&
        s.palette.entries[7] == kDefaultGrey) {
      grey_ticks.push_back(t);
    }
  });
  start_up();
  // 73 matching ticks, the first being 1 and the last 73, mean that the grey picture neither
  // starts late nor gives way early.
  ASSERT_EQ(grey_ticks.size(), kOpeningTicks);
  EXPECT_EQ(grey_ticks.front(), 1u);
  EXPECT_EQ(grey_ticks.back(), kOpeningTicks);
}

TEST_F(StartUp, LeavesExactlyThePaletteRampAndAClearScreen) {
  start_up();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(entry(i), ramp_entry(i)) << "entry " << i;
  // Literal values check the ramp independently of ramp_entry(). Integer division rounds down:
  // entry 7 gives 7/8 = 0 and 7/4 = 1, entry 255 gives 31 and 63.
  const struct {
    int index;
    testing::Rgb rgb;
  } examples[] = {{0, {0, 0, 0}},      {3, {0, 0, 0}},      {7, {0, 1, 1}},     {8, {1, 2, 2}},
                  {160, {20, 40, 40}}, {240, {30, 60, 60}}, {255, {31, 63, 63}}};
  for (const auto& e : examples) EXPECT_EQ(entry(e.index), e.rgb) << "entry " << e.index;
  // Green and blue step once every four entries, so entries 4 to 7 all hold 1 in both.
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
  const DemoState& state = run->demo.state;
  // Comparing the bits demands the exact single-precision pi, with no tolerance. The cast also
  // compiles only while the field is four bytes wide.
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
  // A second generator given the same seed supplies the expected state, so the test needs no
  // knowledge of how a seed is turned into one.
  services::Random fresh;
  fresh.seed_random(150.0);
  EXPECT_EQ(run->runtime.random.state(), fresh.state());
  EXPECT_EQ(run->runtime.random.draws(), 0u);
}

TEST_F(StartUp, ArmsSlots15To18ForEscapeInEachLockState) {
  start_up();
  const services::KeyTrap& trap = run->runtime.trap;
  // Indexed by slot - 15. The four values are the combinations of two lock bits, 0x20 and 0x40,
  // with 0x60 having both set; each combination needs its own slot.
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
  // Scroll Lock and Insert have no slot of their own, yet Escape must still end the run with them
  // set: those bits take no part in the match.
  const std::uint8_t statuses[] = {0x00,
                                   services::kNumLock,
                                   services::kCapsLock,
                                   services::kNumLock | services::kCapsLock,
                                   services::kScrollLock,
                                   services::kInsert};
  for (std::uint8_t status : statuses) {
    // Each status gets a new host and run, because the clock has to start at 0 for the key to
    // arrive at tick 10.
    platform::HeadlessHost fresh_host;
    auto s = std::make_unique<demo::Run>(fresh_host);
    fresh_host.schedule_key_byte(10, 0x01, status);
    std::vector<int> scenes;
    const RunOutcome outcome = s->play({.on_scene = [&](int scene) { scenes.push_back(scene); }});
    EXPECT_EQ(outcome.exit_status(), 0) << int(status);
    EXPECT_EQ(outcome.end, RunEnd::escaped) << int(status);
    EXPECT_EQ(fresh_host.tick_count(), 10u) << int(status);
    // The ramp would have made entry 7 {0, 1, 1}, so finding the default grey shows that the run
    // ended before the palette was changed.
    EXPECT_EQ(s->screen.palette.entries[7], kDefaultGrey) << int(status);
    EXPECT_EQ(scenes, std::vector<int>{1}) << int(status);
    EXPECT_EQ(outcome.line(), "");
  }
}

TEST(EscapeDuringTheHold, WithShiftCtrlOrAltHeldOrOnReleaseDoesNotEndIt) {
  // The last case pairs a lock bit that is accepted alone with a Shift bit: one held modifier is
  // enough to prevent the match.
  const std::uint8_t statuses[] = {services::kRightShift, services::kLeftShift, services::kCtrl,
                                   services::kAlt, services::kNumLock | services::kLeftShift};
  for (std::uint8_t status : statuses) {
    platform::HeadlessHost fresh_host;
    auto s = std::make_unique<demo::Run>(fresh_host);
    fresh_host.schedule_key_byte(10, 0x01, status);
    // 0x81 is scan code 1 with the top bit set, which marks the key's release.
    fresh_host.schedule_key_byte(11, 0x81, 0x00);  // a release alone
    start_up(s->demo);
    // Reaching the full 73 ticks and the last ramp entry shows that start-up ran through to its
    // end.
    EXPECT_EQ(fresh_host.tick_count(), kOpeningTicks) << int(status);
    EXPECT_EQ(s->screen.palette.entries[255], ramp_entry(255)) << int(status);
  }
}

}  // namespace
}  // namespace vortex::demo
