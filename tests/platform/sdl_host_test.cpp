#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/sdl_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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

TEST(OpenWindow, ExplainsWhenNoDisplayCanBeOpened) {
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_EQ(open_window(WindowSettings{}, nullptr, &error), nullptr);
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;
  EXPECT_NE(error.find("--gif"), std::string::npos) << error;
  EXPECT_NE(error.find("--frames"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vortex::platform
#endif
