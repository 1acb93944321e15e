#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/sdl_codes.h"
#include "services/runtime.h"
#include "services/services_fixture.h"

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

void press(int scancode) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    SDL_PushEvent(&event);
  }
}

// A paused host sits in poll_keys and idle until a key: each step queues the keys first.
TEST_F(SdlHostTest, PauseTogglesAndSeekKeysAskForSeeksWithoutEndingIt) {
  services::KeyTrap trap;
  host->connect_keys(trap);
  press(sdl_codes::kPause);
  press(sdl_codes::kLeft);
  host->poll_keys();  // returns for the request though still paused
  EXPECT_TRUE(host->paused());
  EXPECT_EQ(host->take_request(), (demo::SeekRequest{demo::Command::back, 0}));
  EXPECT_EQ(host->take_request(), std::nullopt) << "taken once";
  press(sdl_codes::kPeriod);
  host->idle(screen);
  EXPECT_TRUE(host->paused());
  EXPECT_EQ(host->take_request(), (demo::SeekRequest{demo::Command::step_forward, 0}));
  press(sdl_codes::kPause);
  host->poll_keys();
  EXPECT_FALSE(host->paused()) << "Pause ends the pause too";
  press(sdl_codes::kPeriod);  // playing: a key like any other
  host->poll_keys();
  EXPECT_EQ(host->take_request(), std::nullopt);
  press(sdl_codes::kPause);
  press(sdl_codes::kA);  // any other key ends it, as ever
  host->poll_keys();
  EXPECT_FALSE(host->paused());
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
