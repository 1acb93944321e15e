/*
 * Checks how a viewer's keys and the on-screen texts behave during playback. A WatchKey goes into
 * player_action with the paused and full-screen state and comes back as a PlayerAction: an act,
 * with a seek request when the act is a seek. Plain keys that the player does not claim go to the
 * demo while playing and, Escape apart, are ignored while paused; release_reaches_demo has to
 * follow the same split. The text tests feed ticks to a fixed timeline and compare whole strings,
 * so a moved scene start or a changed separator fails there.
 */
#include "platform/watching.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo/seek.h"
#include "platform/osd.h"

namespace vortex::platform {
namespace {

using demo::Command;
using demo::SeekRequest;

// Keys by position (set-1 make codes), with the US layout's character where it prints one.
WatchKey at(std::uint8_t make_code, bool extended = false, char character = 0) {
  // A character of 0 means that none is known, and the player then goes by the position: at(0x10)
  // quits just as kQ does.
  WatchKey key;
  key.key = PcKey{make_code, extended};
  key.character = character;
  return key;
}
// The key is taken by value, here and in the helpers below, so the shared constants stay unchanged
// and calls can nest, as in with_ctrl(with_alt(...)).
WatchKey with_shift(WatchKey key) {
  key.shift = true;
  return key;
}
WatchKey with_ctrl(WatchKey key) {
  key.ctrl = true;
  return key;
}
WatchKey with_alt(WatchKey key) {
  key.alt = true;
  return key;
}
WatchKey repeated(WatchKey key) {
  key.repeat = true;
  return key;
}
// Pause is told by its own flag and leaves key.key unset, so this key must stay out of loops whose
// failure message reads key.key->make_code.
WatchKey pause_key() {
  WatchKey key;
  key.pause_key = true;
  return key;
}

const WatchKey kEscape = at(0x01);
const WatchKey kSpace = at(0x39);
const WatchKey kK = at(0x25, false, 'k');
const WatchKey kP = at(0x19, false, 'p');
const WatchKey kF = at(0x21, false, 'f');
const WatchKey kQ = at(0x10, false, 'q');
const WatchKey kA = at(0x1E, false, 'a');
// The extended flag is part of the key's identity: 0x4B without it is the keypad's key, which does
// not seek.
const WatchKey kLeft = at(0x4B, true);
const WatchKey kRight = at(0x4D, true);
const WatchKey kUp = at(0x48, true);
const WatchKey kDown = at(0x50, true);
const WatchKey kPeriod = at(0x34, false, '.');
const WatchKey kComma = at(0x33, false, ',');

PlayerAction act(PlayerAct a) {
  return {a, {}};
}
// The number is a count of ticks for forward_by and back_by but the tenth itself for to_tenth;
// commands that need neither keep the 0.
PlayerAction seek(Command command, std::uint64_t ticks = 0) {
  return {PlayerAct::seek, SeekRequest{command, ticks}};
}

// Each row must hold both playing and paused, so a key whose meaning changes with the pause, such
// as the period, cannot be listed here. The digits go by position: 0x02 is tenth 1, 0x0A is tenth
// 9, and 0x0B is tenth 0.
TEST(PlayerAction, EveryPlayerKeyPlayingAndPaused) {
  const struct {
    const char* what;
    WatchKey key;
    PlayerAction action;
  } cases[] = {
      {"Space", kSpace, act(PlayerAct::toggle_pause)},
      {"k", kK, act(PlayerAct::toggle_pause)},
      {"p", kP, act(PlayerAct::toggle_pause)},
      {"Shift+P", with_shift(kP), act(PlayerAct::toggle_pause)},
      {"Pause", pause_key(), act(PlayerAct::toggle_pause)},
      {"f", kF, act(PlayerAct::toggle_fullscreen)},
      {"F11", at(0x57), act(PlayerAct::toggle_fullscreen)},
      {"Alt+Enter", with_alt(at(0x1C)), act(PlayerAct::toggle_fullscreen)},
      {"F12", at(0x58), act(PlayerAct::screenshot)},
      {"q", kQ, act(PlayerAct::quit)},
      {"Left", kLeft, seek(Command::back_by, demo::kSeekTicks)},
      {"Right", kRight, seek(Command::forward_by, demo::kSeekTicks)},
      {"Shift+Left", with_shift(kLeft), seek(Command::back_by, kShortSeekTicks)},
      {"Shift+Right", with_shift(kRight), seek(Command::forward_by, kShortSeekTicks)},
      {"Up", kUp, seek(Command::forward_by, kLongSeekTicks)},
      {"Down", kDown, seek(Command::back_by, kLongSeekTicks)},
      {"Page Up", at(0x49, true), seek(Command::previous_scene)},
      {"Page Down", at(0x51, true), seek(Command::next_scene)},
      {"Home", at(0x47, true), seek(Command::start)},
      {"0", at(0x0B, false, '0'), seek(Command::to_tenth, 0)},
      {"1", at(0x02, false, '1'), seek(Command::to_tenth, 1)},
      {"9", at(0x0A, false, '9'), seek(Command::to_tenth, 9)},
      // AZERTY: the top row prints "&" unshifted, and is still the digit.
      {"AZERTY 1", at(0x02, false, '&'), seek(Command::to_tenth, 1)},
      {"[", at(0x1A, false, '['), act(PlayerAct::slower)},
      {"]", at(0x1B, false, ']'), act(PlayerAct::faster)},
      {"Backspace", at(0x0E), act(PlayerAct::normal_speed)},
      {"c", at(0x2E, false, 'c'), act(PlayerAct::next_look)},
      // Dvorak prints j where QWERTY has c, and c where QWERTY has i.
      {"Dvorak c", at(0x17, false, 'c'), act(PlayerAct::next_look)},
      {"F1", at(0x3B), act(PlayerAct::toggle_keys)},
      {"? by its character", at(0x33, false, '?'), act(PlayerAct::toggle_keys)},
      {"? as Shift+/", with_shift(at(0x35, false, '/')), act(PlayerAct::toggle_keys)},
      {"? as Shift+/, by position", with_shift(at(0x35)), act(PlayerAct::toggle_keys)},
  };
  for (const auto& c : cases) {
    for (const bool paused : {false, true}) {
      EXPECT_EQ(player_action(c.key, paused), c.action) << c.what << (paused ? " paused" : "");
    }
  }
}

TEST(PlayerAction, OtherKeysReachTheDemoPlayingAndAreIgnoredPausedButEscape) {
  // F2, and '/' without Shift (where '?' is not on it, as on AZERTY's '!' key).
  for (const WatchKey& key : {kA, at(0x1C), at(0x3C), kEscape, at(0x2A), at(0x35, false, '/'),
                              with_shift(at(0x35, false, '!'))}) {
    // The cast makes the message show a number, since a std::uint8_t would be streamed as a
    // character. Reading make_code needs key.key to be set, which is why the key without one is
    // checked apart from the loops.
    EXPECT_EQ(player_action(key, false).act, PlayerAct::demo) << int(key.key->make_code);
  }
  // The 0x4B here has no extended flag; kLeft, with it, would seek even while paused.
  for (const WatchKey& key : {kA, at(0x1C), at(0x3C), at(0x2A), at(0x4B)}) {
    EXPECT_EQ(player_action(key, true).act, PlayerAct::ignore) << int(key.key->make_code);
  }
  EXPECT_EQ(player_action(kEscape, true).act, PlayerAct::demo) << "Escape ends a paused run";
  WatchKey nothing;  // a key the PC keyboard does not have
  EXPECT_EQ(player_action(nothing, false).act, PlayerAct::demo);
  EXPECT_EQ(player_action(nothing, true).act, PlayerAct::ignore);
}

// In full screen Escape leaves it, as a browser's does, held or not, paused or not; with a
// modifier it is a key like any other, which the demo's trap ignores.
TEST(PlayerAction, EscapeInFullScreenLeavesIt) {
  for (const bool paused : {false, true}) {
    EXPECT_EQ(player_action(kEscape, paused, true).act, PlayerAct::toggle_fullscreen);
    // A repeat does nothing while full screen is still on: a second toggle would undo the first,
    // and passing it on would hand the demo an Escape meant for the window.
    EXPECT_EQ(player_action(repeated(kEscape), paused, true).act, PlayerAct::ignore);
    EXPECT_EQ(player_action(kEscape, paused, false).act, PlayerAct::demo);
    // Escape stays the exception with a modifier too: while paused, with_ctrl(kQ) is ignored, yet
    // with_ctrl(kEscape) still goes to the demo.
    for (const WatchKey& key : {with_shift(kEscape), with_ctrl(kEscape), with_alt(kEscape)}) {
      EXPECT_EQ(player_action(key, paused, true).act, PlayerAct::demo);
    }
  }
  // Nothing else changes in full screen.
  EXPECT_EQ(player_action(kQ, false, true).act, PlayerAct::quit);
  EXPECT_EQ(player_action(kF, true, true).act, PlayerAct::toggle_fullscreen);
}

// The same key changes owner with the pause: a period steps one tick on while paused and is the
// demo's while playing, so the state passed in must be the one at the time of the press.
TEST(PlayerAction, StepKeysOnlyWhilePaused) {
  EXPECT_EQ(player_action(kPeriod, true), seek(Command::step_forward));
  EXPECT_EQ(player_action(kComma, true), seek(Command::step_back));
  EXPECT_EQ(player_action(kPeriod, false).act, PlayerAct::demo);
  EXPECT_EQ(player_action(kComma, false).act, PlayerAct::demo);
}

// A held toggle would flip back and forth, so its repeats give ignore in both states. They are not
// handed to the demo either, because the key still belongs to the player. Seeks and steps act
// again on each repeat, which lets a held key travel.
TEST(PlayerAction, TogglesIgnoreRepeatsAndSeeksRepeat) {
  for (const WatchKey& key :
       {kSpace, kK, pause_key(), kF, at(0x58), kQ, at(0x1A, false, '['), at(0x2E, false, 'c')}) {
    EXPECT_EQ(player_action(repeated(key), false).act, PlayerAct::ignore);
    EXPECT_EQ(player_action(repeated(key), true).act, PlayerAct::ignore);
  }
  EXPECT_EQ(player_action(repeated(kRight), false), seek(Command::forward_by, demo::kSeekTicks));
  EXPECT_EQ(player_action(repeated(kPeriod), true), seek(Command::step_forward));
}

// A modified key loses its player meaning and is treated like any unclaimed key: Ctrl+Q goes to
// the demo while playing and is ignored while paused.
TEST(PlayerAction, CtrlOrAltLeaveTheKeysToTheBrowserOrTheDemo) {
  for (const WatchKey& key : {with_alt(kLeft), with_ctrl(kRight), with_ctrl(kQ), with_alt(kF),
                              with_ctrl(kSpace), with_ctrl(at(0x02, false, '1'))}) {
    EXPECT_EQ(player_action(key, false).act, PlayerAct::demo);
    EXPECT_EQ(player_action(key, true).act, PlayerAct::ignore);
  }
  // Alt+Enter matches only without Ctrl; with both held it no longer toggles full screen.
  EXPECT_EQ(player_action(with_ctrl(with_alt(at(0x1C))), false).act, PlayerAct::demo);
  // Pause has no other meaning: it toggles whatever is held.
  EXPECT_EQ(player_action(with_ctrl(pause_key()), false).act, PlayerAct::toggle_pause);
}

TEST(PlayerAction, LettersGoByTheLayoutsCharacterAndByPositionWithoutOne) {
  // AZERTY: 'q' is where US has 'a', and 'a' where US has 'q'.
  EXPECT_EQ(player_action(at(0x1E, false, 'q'), false).act, PlayerAct::quit);
  // A known character overrules the position: 0x10 is q on the US layout, but with 'a' on it the
  // key does not quit.
  EXPECT_EQ(player_action(at(0x10, false, 'a'), false).act, PlayerAct::demo);
  // A host without characters (or a layout of other letters) goes by the US positions.
  EXPECT_EQ(player_action(at(0x10), false).act, PlayerAct::quit);
  EXPECT_EQ(player_action(at(0x21), false).act, PlayerAct::toggle_fullscreen);
  EXPECT_EQ(player_action(at(0x34), true), seek(Command::step_forward));
}

// The answer must agree with what player_action gives for the press in the same state, or the demo
// would see a release without its press, or a press that is never released. So kA is true while
// playing and false while paused.
TEST(PlayerAction, ReleasesReachTheDemoWhenTheirPressDid) {
  EXPECT_TRUE(release_reaches_demo(kA, false));
  EXPECT_FALSE(release_reaches_demo(kA, true));
  EXPECT_TRUE(release_reaches_demo(kEscape, true));
  EXPECT_FALSE(release_reaches_demo(kSpace, false));
  EXPECT_FALSE(release_reaches_demo(repeated(kSpace), false));
  EXPECT_FALSE(release_reaches_demo(kRight, false));
  EXPECT_TRUE(release_reaches_demo(kPeriod, false)) << "playing, '.' is the demo's";
}

// The range is 0.25 to 4, and the result is clamped to it: half of 0.3 is 0.15 and becomes 0.25,
// twice 3 is 6 and becomes 4. Speeds between the usual steps are not snapped, so 1.5 doubles to 3.
// These values are exact in binary, which allows comparing doubles with EXPECT_EQ.
TEST(Speed, HalvesAndDoublesWithinItsBounds) {
  EXPECT_EQ(slower(1.0), 0.5);
  EXPECT_EQ(slower(0.5), 0.25);
  EXPECT_EQ(slower(0.25), 0.25);
  EXPECT_EQ(slower(0.3), 0.25);
  EXPECT_EQ(faster(1.0), 2.0);
  EXPECT_EQ(faster(2.0), 4.0);
  EXPECT_EQ(faster(4.0), 4.0);
  EXPECT_EQ(faster(3.0), 4.0);
  EXPECT_EQ(faster(1.5), 3.0);
  // Trailing zeros are dropped, so 2.0 reads as 2 and not 2.00.
  EXPECT_EQ(speed_text(0.25), "0.25\u00d7");
  EXPECT_EQ(speed_text(2.0), "2\u00d7");
  EXPECT_EQ(speed_text(1.5), "1.5\u00d7");
}

// The starts ascend, and a scene lasts until the tick before the next start: 72 is still the
// opening, 73 already the spiral. The end, 1887 ticks of 65536/1193182 s, is 103.64 s and reads as
// 1:43.
demo::Timeline whole_run() {
  demo::Timeline timeline;
  timeline.scene_starts = {0, 73, 486, 656, 996, 1053, 1229, 1739};
  timeline.end = 1887;
  return timeline;
}

// Times are whole seconds rounded down: tick 72 starts at 3.95 s and shows 0:03, tick 73 at 4.01 s
// and shows 0:04. The tick number appears only while paused, and a call without a speed shows
// none. At the end tick itself the last scene is still named.
TEST(WatchStatus, SceneTimeLengthSpeedAndTheTickWhilePaused) {
  const demo::Timeline timeline = whole_run();
  EXPECT_EQ(watch_status(timeline, 0, false), "opening 0:00 / 1:43");
  EXPECT_EQ(watch_status(timeline, 72, true), "opening 0:03 / 1:43 \u00b7 tick 72 (paused)");
  EXPECT_EQ(watch_status(timeline, 73, false), "spiral 0:04 / 1:43");
  EXPECT_EQ(watch_status(timeline, 570, false, 2.0), "torus 0:31 / 1:43 \u00b7 2\u00d7");
  EXPECT_EQ(watch_status(timeline, 1887, false), "finale 1:43 / 1:43");
  EXPECT_EQ(window_title(timeline, 570, true),
            "vortex \u2014 torus 0:31 / 1:43 \u00b7 tick 570 (paused)");
  // With both present, the speed comes before the tick.
  EXPECT_EQ(window_title(timeline, 570, true, 0.5),
            "vortex \u2014 torus 0:31 / 1:43 \u00b7 0.5\u00d7 \u00b7 tick 570 (paused)");
}

// The first part of each text comes from the request, the scene and time from the tick where the
// seek landed. Steps put the landed tick in the first part, and to_tick has no first part at all.
// For to_tenth 3 the landing is 3/10 of 1887, 566.1, cut to 566.
TEST(OsdTexts, NameWhatHappenedAndWhereTheSeekLanded) {
  const demo::Timeline timeline = whole_run();
  const struct {
    SeekRequest request;
    std::uint64_t landed;
    const char* text;
  } seeks[] = {
      {{Command::forward_by, demo::kSeekTicks}, 661, "+5 s \u00b7 face 0:36"},
      {{Command::back_by, kShortSeekTicks}, 643, "-1 s \u00b7 torus 0:35"},
      {{Command::back_by, kLongSeekTicks}, 73, "-1 min \u00b7 spiral 0:04"},
      {{Command::forward_by, kLongSeekTicks}, 1886, "+1 min \u00b7 finale 1:43"},
      {{Command::to_tenth, 3}, 566, "30 % \u00b7 torus 0:31"},
      {{Command::next_scene, 0}, 486, "next scene \u00b7 torus 0:26"},
      {{Command::previous_scene, 0}, 73, "scene start \u00b7 spiral 0:04"},
      {{Command::start, 0}, 0, "start \u00b7 opening 0:00"},
      {{Command::step_forward, 0}, 571, "tick 571 \u00b7 torus 0:31"},
      {{Command::step_back, 0}, 569, "tick 569 \u00b7 torus 0:31"},
      {{Command::to_tick, 1139}, 1139, "bath 1:02"},
  };
  for (const auto& c : seeks) EXPECT_EQ(seek_osd_text(c.request, c.landed, timeline), c.text);
  // The page's table before any saved state has come names the same scenes.
  const demo::Timeline before_states = demo::CheckpointTable::starting().timeline();
  // The landings at 73 and 486 are the first ticks of their scenes, so this loop fails if the
  // starting table has either scene even one tick later.
  for (const auto& c : seeks) {
    EXPECT_EQ(seek_osd_text(c.request, c.landed, before_states), c.text) << "before the states";
  }
  EXPECT_EQ(pause_osd_text(true, 570), "paused \u00b7 tick 570");
  EXPECT_EQ(pause_osd_text(false, 570), "playing");
  EXPECT_EQ(speed_osd_text(0.25), "speed 0.25\u00d7");
  EXPECT_EQ(fullscreen_osd_text(true), "full screen");
  EXPECT_EQ(fullscreen_osd_text(false), "window");
  // The flag tells which look automatic has settled on, and only automatic shows it in brackets.
  EXPECT_EQ(look_osd_text(gfx::Look::crt, true), "look: crt");
  EXPECT_EQ(look_osd_text(gfx::Look::sharp, false), "look: sharp");
  EXPECT_EQ(look_osd_text(gfx::Look::automatic, true), "look: auto (crt)");
  EXPECT_EQ(look_osd_text(gfx::Look::automatic, false), "look: auto (sharp)");
  EXPECT_EQ(screenshot_osd_text("/home/a b/vortex-tick-000112.png"),
            "screenshot saved: /home/a b/vortex-tick-000112.png");
  // The mark gives the clock time instead of the tick: 570 ticks are 31.3 s, shown as 0:31.
  EXPECT_EQ(pause_mark_text(570), "\u2016 0:31");
  EXPECT_EQ(pause_mark_text(1886), "\u2016 1:43");
}

// The key help names every key the player acts on, and fits the smallest window whole.
TEST(KeyHelp, FitsTheSmallestWindowWholeInColumns) {
  const std::string help = key_help_text();
  const std::string characters = osd_characters(help);
  // The scale is chosen for this very text in a 320x240 window, and osd_fit must then hand the
  // text back unchanged.
  const int scale = osd_scale(320, 240, characters);
  EXPECT_EQ(osd_fit(characters, 320, scale), characters) << "shortened in a 320x240 window";
  std::vector<std::string> lines;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // This has to be an ASSERT: with too few lines, the indexing below would run past the end of the
  // vector.
  ASSERT_EQ(lines.size(), std::size(kKeyHelp) + 1) << "a heading and a line a row";
  // The first row sets the column for all the others. It is counted in bytes, so a multi-byte
  // character among a row's keys would shift that row's effect here.
  const std::size_t column = lines[1].find(kKeyHelp[0].effect);
  for (std::size_t i = 0; i < std::size(kKeyHelp); ++i) {
    EXPECT_EQ(lines[i + 1].find(kKeyHelp[i].keys), 0u) << lines[i + 1];
    // The comparison runs to the end of the line, so trailing blanks fail too.
    EXPECT_EQ(lines[i + 1].substr(column), kKeyHelp[i].effect) << "the effects in a column";
  }
}

}  // namespace
}  // namespace vortex::platform
