#include "platform/watching.h"

#include <gtest/gtest.h>

#include <optional>

#include "demo/seek.h"

namespace vortex::platform {
namespace {

using demo::Command;
using demo::SeekRequest;

TEST(SeekKeyTest, CursorKeysSeekAlwaysThePeriodAndCommaStepWhilePaused) {
  const struct {
    PcKey key;
    bool paused;
    bool ctrl_or_alt;
    std::optional<Command> command;
  } cases[] = {
      {{0x4B, true}, false, false, Command::back},
      {{0x4D, true}, true, false, Command::forward},
      {{0x49, true}, false, false, Command::previous_scene},
      {{0x51, true}, true, false, Command::next_scene},
      {{0x47, true}, false, false, Command::start},
      {{0x34, false}, true, false, Command::step_forward},
      {{0x33, false}, true, false, Command::step_back},
      {{0x34, false}, false, false, std::nullopt},  // playing: '.' is a key like any other
      {{0x33, false}, false, false, std::nullopt},
      {{0x4B, false}, false, false, std::nullopt},  // keypad 4, not the cursor key
      {{0x47, false}, false, false, std::nullopt},  // keypad 7
      {{0x4B, true}, false, true, std::nullopt},    // Alt+Left: the browser's back
      {{0x01, false}, true, false, std::nullopt},   // Escape is the demo's
      {{0x39, false}, true, false, std::nullopt},   // space
  };
  for (const auto& c : cases) {
    const std::optional<SeekRequest> request = seek_key(c.key, c.paused, c.ctrl_or_alt);
    if (!c.command) {
      EXPECT_EQ(request, std::nullopt) << int(c.key.make_code);
    } else {
      EXPECT_EQ(request, (SeekRequest{*c.command, 0})) << int(c.key.make_code);
    }
  }
}

TEST(WatchStatusTest, NamesTheSceneInProgressAndTheTime) {
  demo::Timeline timeline;
  timeline.scene_starts = {0, 73, 486, 656, 996, 1053, 1229, 1739};
  timeline.end = 1887;
  EXPECT_EQ(watch_status(timeline, 0, false), "opening 0:00");
  EXPECT_EQ(watch_status(timeline, 72, true), "opening 0:03 (paused)");
  EXPECT_EQ(watch_status(timeline, 73, false), "spiral 0:04");
  EXPECT_EQ(watch_status(timeline, 565, true), "torus 0:31 (paused)");
  EXPECT_EQ(watch_status(timeline, 1887, false), "finale 1:43");
  EXPECT_EQ(window_title(timeline, 565, true), "vortex \u2014 torus 0:31 (paused)");
}

}  // namespace
}  // namespace vortex::platform
