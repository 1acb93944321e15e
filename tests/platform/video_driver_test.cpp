/*
 * Checks what is concluded from a video driver's name: whether it draws off screen, and whether it
 * is acceptable given the drivers requested.
 */
#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/video_driver.h"

#include <gtest/gtest.h>

namespace vortex::platform {
namespace {

TEST(VideoDriver, DisplayDriversAreAlwaysAcceptable) {
  for (const char* driver : {"x11", "wayland", "KMSDRM", "windows", "cocoa"}) {
    EXPECT_FALSE(draws_off_screen(driver)) << driver;
    EXPECT_TRUE(driver_acceptable(driver, "")) << driver;
  }
}

TEST(VideoDriver, MemoryDriversOnlyWhenAskedForByName) {
  // The request is a comma-separated list compared by whole names, ignoring case: "x11,dummy"
  // admits dummy, while "dummyx" and "dumm" do not, so neither a prefix nor a longer name is
  // enough.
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
