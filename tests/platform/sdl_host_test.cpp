#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/sdl_codes.h"
#include "services/runtime.h"
#include "services/services_fixture.h"
#include "services/ticks.h"

namespace vortex::platform {
namespace {

// A window on SDL's display-less video driver.
class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    host = open_window(WindowSettings{}, nullptr, &error);
    ASSERT_NE(host, nullptr) << error;
  }

  std::string error;
  std::unique_ptr<SdlHost> host;
  gfx::Screen screen;
};

TEST_F(SdlHostTest, PresentsAFrameOnlyWhenItsPixelsOrPaletteChanged) {
  EXPECT_EQ(host->presented_frames(), 0u);
  host->idle(screen);
  EXPECT_EQ(host->presented_frames(), 1u);
  host->idle(screen);
  EXPECT_EQ(host->presented_frames(), 1u);
  screen.pixels[10 * 320 + 10] = 7;
  host->idle(screen);
  EXPECT_EQ(host->presented_frames(), 2u);
  screen.palette.entries[7] = {42, 42, 42};
  host->idle(screen);
  EXPECT_EQ(host->presented_frames(), 3u);
  screen.text_colour = 3;  // not part of the picture
  host->idle(screen);
  EXPECT_EQ(host->presented_frames(), 3u);
}

TEST_F(SdlHostTest, TickCounterFollowsRealTime) {
  const std::uint64_t start = host->tick_count();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_GT(host->tick_count(), start);
}

TEST_F(SdlHostTest, IdleSleepsUntilTheReportedTickHasPassed) {
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t before = host->tick_count();
    host->idle(screen);
    EXPECT_GT(host->tick_count(), before);
  }
}

TEST_F(SdlHostTest, ClosingTheWindowPressesEscapeForTheArmedTrap) {
  services::Runtime runtime(*host, screen);
  services::testing::arm_escape_trap(runtime.trap, [&] { runtime.end_program(); });
  host->request_close();
  // A long hold: the close ends it at its first pass.
  EXPECT_THROW(runtime.pacing.hold_seconds(60), services::ProgramEnd);
  EXPECT_TRUE(host->close_requested());
}

TEST_F(SdlHostTest, AfterClosingEveryCallDeliversEscapeAgain) {
  services::KeyTrap trap;
  int fired = 0;
  services::testing::arm_escape_trap(trap, [&] { ++fired; });
  host->connect_keys(trap);
  host->request_close();
  host->poll_keys();
  trap.escape_trap();
  EXPECT_EQ(fired, 1);
  host->idle(screen);
  trap.escape_trap();
  EXPECT_EQ(fired, 2);
  host->poll_keys();
  trap.escape_trap();
  EXPECT_EQ(fired, 3);
}

void press(int scancode, int keycode = 0, int modifiers = 0) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = static_cast<Uint16>(modifiers);
    SDL_PushEvent(&event);
  }
}

// Takes the queued keys: SDL hands out the events queued after its last look at the window
// system at the next look, so twice (a seek asked for stops the taking until it is taken).
void take_keys(SdlHost& host) {
  host.poll_keys();
  host.poll_keys();
}

// A paused host sits in idle until a key: each step queues the keys first.
TEST_F(SdlHostTest, PauseKeysToggleAndTheOthersLeaveThePauseAsItIs) {
  services::KeyTrap trap;
  host->connect_keys(trap);
  press(sdl_codes::kPause);
  press(sdl_codes::kLeft);
  take_keys(*host);  // returns for the request though still paused
  EXPECT_TRUE(host->paused());
  EXPECT_EQ(host->take_request(), (demo::SeekRequest{demo::Command::back_by, demo::kSeekTicks}));
  EXPECT_EQ(host->take_request(), std::nullopt) << "taken once";
  press(sdl_codes::kPeriod, '.');
  host->idle(screen);
  EXPECT_TRUE(host->paused());
  EXPECT_EQ(host->take_request(), (demo::SeekRequest{demo::Command::step_forward, 0}));
  // Keys that are not the player's, and the speed and full-screen keys, leave it paused.
  press(sdl_codes::kA, 'a');
  press(sdl_codes::kReturn, '\r');
  press(sdl_codes::kRightBracket, ']');
  press(sdl_codes::k1, '1');
  take_keys(*host);
  EXPECT_TRUE(host->paused());
  EXPECT_EQ(host->take_request(), (demo::SeekRequest{demo::Command::to_tenth, 1}));
  for (const auto& [scancode, keycode] :
       {std::pair{sdl_codes::kSpace, int{' '}}, std::pair{sdl_codes::kK, int{'k'}},
        std::pair{sdl_codes::kP, int{'p'}}, std::pair{sdl_codes::kPause, 0}}) {
    press(scancode, keycode);
    take_keys(*host);
    EXPECT_FALSE(host->paused()) << scancode;
    press(scancode, keycode);
    press(sdl_codes::kHome);
    take_keys(*host);  // paused again: returns for the request
    EXPECT_TRUE(host->paused()) << scancode;
    EXPECT_EQ(host->take_request(), (demo::SeekRequest{demo::Command::start, 0}));
  }
  press(sdl_codes::kSpace, ' ');
  take_keys(*host);
  press(sdl_codes::kPeriod, '.');  // playing: a key like any other
  take_keys(*host);
  EXPECT_EQ(host->take_request(), std::nullopt);
}

// Escape and q, pressed while a paused wait sleeps, wake it for the trap, the run still
// paused; a Pause press 5 s later would rescue a wait that kept sleeping.
TEST_F(SdlHostTest, EscapeAndQEndAPausedRun) {
  for (const auto& [scancode, keycode] :
       {std::pair{sdl_codes::kEscape, 27}, std::pair{sdl_codes::kQ, int{'q'}}}) {
    services::KeyTrap trap;
    int fired = 0;
    services::testing::arm_escape_trap(trap, [&] { ++fired; });
    host->connect_keys(trap);
    press(sdl_codes::kPause);
    press(sdl_codes::kHome);
    take_keys(*host);
    ASSERT_TRUE(host->paused());
    ASSERT_TRUE(host->take_request());
    std::atomic<bool> returned = false;
    std::thread presser([&, scancode = scancode, keycode = keycode] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      press(scancode, keycode);
      for (int i = 0; i < 500 && !returned; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!returned) press(sdl_codes::kPause);
    });
    const auto start = std::chrono::steady_clock::now();
    host->idle(screen);
    returned = true;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << scancode;
    EXPECT_TRUE(host->paused()) << scancode;
    trap.escape_trap();
    EXPECT_EQ(fired, 1) << scancode;
    presser.join();
    press(sdl_codes::kPause);  // playing again for the next key
    take_keys(*host);
    ASSERT_FALSE(host->paused());
  }
}

TEST_F(SdlHostTest, TheSpeedKeysChangeHowFastTheTicksCome) {
  // The ticks counted over a stretch of real time at least 300 ms long, against the ticks
  // that stretch holds at the speed: never more, and at least those of the 300 ms.
  const auto expect_speed = [&](double speed) {
    const auto start = std::chrono::steady_clock::now();
    host->set_tick(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t ticks = host->tick_count();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(ticks, services::ticks_at_ns(static_cast<std::uint64_t>(300000000 * speed))) << speed;
    EXPECT_LE(ticks, services::ticks_at_ns(static_cast<std::uint64_t>(ns * speed))) << speed;
  };
  press(sdl_codes::kRightBracket, ']');
  press(sdl_codes::kRightBracket, ']');
  press(sdl_codes::kRightBracket, ']');  // no faster than 4x
  take_keys(*host);
  expect_speed(4.0);
  press(sdl_codes::kLeftBracket, '[');
  take_keys(*host);
  expect_speed(2.0);
  press(sdl_codes::kBackspace);
  take_keys(*host);
  expect_speed(1.0);
}

TEST_F(SdlHostTest, TheClockIsSetWhereASeekLands) {
  host->set_tick(1139);
  EXPECT_GE(host->tick_count(), 1139u);
  EXPECT_LT(host->tick_count(), 1142u);
  press(sdl_codes::kPause);
  press(sdl_codes::kHome);
  host->poll_keys();
  ASSERT_TRUE(host->paused());
  host->set_tick(73);
  EXPECT_EQ(host->tick_count(), 73u);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(host->tick_count(), 73u) << "paused";
}

TEST(OpenWindow, ExplainsWhenNoDisplayCanBeOpened) {
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_EQ(open_window(WindowSettings{}, nullptr, &error), nullptr);
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  for (const char* instead : {"--headless", "--video FILE", "--gif FILE", "--frames DIR"}) {
    EXPECT_NE(error.find(instead), std::string::npos) << instead << ": " << error;
  }
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The video driver SDL settled on, told apart from its display-less fallbacks.
TEST(VideoDriver, DisplayDriversAreAlwaysAcceptable) {
  for (const char* driver : {"x11", "wayland", "KMSDRM", "windows", "cocoa"}) {
    EXPECT_FALSE(draws_off_screen(driver)) << driver;
    EXPECT_TRUE(driver_acceptable(driver, "")) << driver;
  }
}

TEST(VideoDriver, MemoryDriversOnlyWhenAskedForByName) {
  const struct {
    const char* driver;
    const char* requested;
    bool acceptable;
  } cases[] = {
      {"offscreen", "", false},  // the fallback when no display answered
      {"dummy", "", false},
      {"offscreen", "x11", false},
      {"offscreen", "offscreen", true},
      {"dummy", "dummy", true},
      {"dummy", "DUMMY", true},
      {"dummy", "x11,dummy", true},
      {"offscreen", "x11,wayland", false},
      {"dummy", "dummyx", false},
      {"dummy", "dumm", false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(draws_off_screen(c.driver));
    EXPECT_EQ(driver_acceptable(c.driver, c.requested), c.acceptable)
        << c.driver << " / " << c.requested;
  }
}

}  // namespace
}  // namespace vortex::platform
#endif
