/*
 * Checks the same conversions for the SDL window, and compiles to nothing unless
 * VORTEX_HAVE_WINDOW is defined. Here a key arrives as a numeric usage instead of a name, and left
 * and right modifiers have separate bits. The first tests cover make codes, bytes and the status
 * byte; the last covers watch_key, which also takes SDL's key code to learn the character.
 */
#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/key_map.h"

#include <gtest/gtest.h>

#include "platform/sdl_codes.h"

namespace vortex::platform {
namespace {

using namespace sdl_codes;

TEST(PcKey, GivesSetOneMakeCodes) {
  const struct {
    int usage;
    std::uint8_t make_code;
  } cases[] = {
      {kEscape, 0x01},     {k1, 0x02},
      {k9, 0x0A},          {k0, 0x0B},
      {kMinus, 0x0C},      {kBackspace, 0x0E},
      {kTab, 0x0F},        {kQ, 0x10},
      {kReturn, 0x1C},     {kLeftCtrl, 0x1D},
      {kA, 0x1E},          {kSemicolon, 0x27},
      {kGrave, 0x29},      {kLeftShift, 0x2A},
      {kBackslash, 0x2B},  {kZ, 0x2C},
      {kM, 0x32},          {kSlash, 0x35},
      {kRightShift, 0x36}, {kKpMultiply, 0x37},
      {kLeftAlt, 0x38},    {kSpace, 0x39},
      {kCapsLock, 0x3A},   {kF1, 0x3B},
      {kF10, 0x44},        {kNumLock, 0x45},
      {kScrollLock, 0x46}, {kKp7, 0x47},
      {kKpMinus, 0x4A},    {kKpPlus, 0x4E},
      {kKp1, 0x4F},        {kKp0, 0x52},
      {kKpPeriod, 0x53},   {kNonUsBackslash, 0x56},
      {kF11, 0x57},        {kF12, 0x58},
  };
  for (const auto& c : cases) {
    // The flag is fixed to false for the whole table, so a key that needs the prefix belongs in
    // the next test's table.
    EXPECT_EQ(pc_key(c.usage), (PcKey{c.make_code, false})) << "usage " << c.usage;
  }
}

TEST(PcKey, GivesTheGreyKeysAsExtended) {
  const struct {
    int usage;
    std::uint8_t make_code;
  } cases[] = {
      {kKpEnter, 0x1C},  {kRightCtrl, 0x1D},   {kKpDivide, 0x35}, {kPrintScreen, 0x37},
      {kRightAlt, 0x38}, {kHome, 0x47},        {kUp, 0x48},       {kPageUp, 0x49},
      {kLeft, 0x4B},     {kRight, 0x4D},       {kEnd, 0x4F},      {kDown, 0x50},
      {kPageDown, 0x51}, {kInsert, 0x52},      {kDelete, 0x53},   {kLeftGui, 0x5B},
      {kRightGui, 0x5C}, {kApplication, 0x5D},
  };
  for (const auto& c : cases) {
    // The flag is what separates these from keys with the same make code: keypad Enter and Return
    // are both 0x1C, right and left Ctrl both 0x1D.
    EXPECT_EQ(pc_key(c.usage), (PcKey{c.make_code, true})) << "usage " << c.usage;
  }
}

TEST(PcKey, HasNoCodeForKeysThePcLacksNorForPause) {
  // The last two numbers stand for no key, one at the bottom and one far up, and must give an
  // empty optional like the named keys before them.
  for (int usage : {kF13, kMute, kPause, 0, 1000}) {
    EXPECT_FALSE(pc_key(usage).has_value()) << usage;
  }
}

TEST(KeyBytes, PrefixesExtendedKeysAndSetsBitSevenOnRelease) {
  const KeyBytes escape_press = key_bytes({0x01, false}, false);
  // A wrong count ends the test here, so the bytes below are compared only when the sequence has
  // the expected length.
  ASSERT_EQ(escape_press.count, 1);
  EXPECT_EQ(escape_press.bytes[0], 0x01);
  const KeyBytes escape_release = key_bytes({0x01, false}, true);
  ASSERT_EQ(escape_release.count, 1);
  EXPECT_EQ(escape_release.bytes[0], 0x81);
  const KeyBytes up_press = key_bytes({0x48, true}, false);
  ASSERT_EQ(up_press.count, 2);
  EXPECT_EQ(up_press.bytes[0], 0xE0);
  EXPECT_EQ(up_press.bytes[1], 0x48);
  const KeyBytes up_release = key_bytes({0x48, true}, true);
  ASSERT_EQ(up_release.count, 2);
  EXPECT_EQ(up_release.bytes[0], 0xE0);
  // Bit 7 goes on the make code alone: 0x48 | 0x80 = 0xC8.
  EXPECT_EQ(up_release.bytes[1], 0xC8);
}

TEST(StatusByte, FollowsTheBiosKeyboardFlags) {
  const struct {
    int modifiers;
    bool insert;
    std::uint8_t status;
  } cases[] = {
      {0, false, 0x00},
      {kModLeftShift, false, 0x03},  // either Shift sets both bits
      {kModRightShift, false, 0x03},
      {kModLeftShift | kModRightShift, false, 0x03},
      {kModLeftCtrl, false, 0x04},
      {kModRightCtrl, false, 0x04},
      {kModLeftAlt, false, 0x08},
      {kModRightAlt, false, 0x08},
      {kModScroll, false, 0x10},
      {kModNum, false, 0x20},
      {kModCaps, false, 0x40},
      {0, true, 0x80},
      {kModNum | kModCaps, false, 0x60},
      {kModLeftGui | kModMode, false, 0x00},  // no PC counterpart
      {kModRightShift | kModLeftCtrl | kModRightAlt | kModScroll | kModNum | kModCaps, true, 0xFF},
  };
  for (const auto& c : cases) {
    // One side of a pair is enough: in the last row right Shift 0x03, left Ctrl 0x04, right Alt
    // 0x08, the locks 0x10, 0x20 and 0x40, and Insert 0x80 add up to 0xFF.
    EXPECT_EQ(status_byte(c.modifiers, c.insert), c.status) << std::hex << c.modifiers;
  }
}

TEST(WatchKey, CarriesThePositionTheLayoutsCharacterPauseAndTheModifiers) {
  // SDL's key codes of printable keys are their characters; others have bit 30 set.
  constexpr int kSdlkPause = (1 << 30) | kPause;
  const WatchKey space = watch_key(kSpace, ' ', 0, false);
  EXPECT_EQ(space.key, (PcKey{0x39, false}));
  EXPECT_EQ(space.character, 0) << "a space prints nothing to match";
  // On an AZERTY layout the key at Q's place prints 'a'.
  const WatchKey azerty = watch_key(kQ, 'a', kModLeftShift, true);
  EXPECT_EQ(azerty.key, (PcKey{0x10, false}));
  EXPECT_EQ(azerty.character, 'a');
  EXPECT_TRUE(azerty.shift);
  EXPECT_TRUE(azerty.repeat);
  EXPECT_EQ(watch_key(kA, 'A', 0, false).character, 'a') << "in lower case";
  // Pause has no PcKey, so pause_key is what identifies it. Its key code has bit 30 set and
  // therefore yields no character.
  const WatchKey pause = watch_key(kPause, kSdlkPause, 0, false);
  EXPECT_TRUE(pause.pause_key);
  EXPECT_FALSE(pause.key.has_value());
  EXPECT_EQ(pause.character, 0);
  // The media Play/Pause key (SDL's scan code 261, the USB consumer page's) pauses as Pause.
  constexpr int kAudioPlay = 261;
  const WatchKey play = watch_key(kAudioPlay, (1 << 30) | kAudioPlay, 0, false);
  EXPECT_TRUE(play.pause_key);
  EXPECT_FALSE(play.key.has_value());
  // A Russian layout's key at q's place types a Cyrillic letter, which is not q.
  const WatchKey cyrillic = watch_key(kQ, 0x439, 0, false);
  // The code point must be kept whole: the low byte of 0x439 is 0x39, the digit 9. The key's
  // position is still Q's, but the Cyrillic character keeps it from quitting the player.
  EXPECT_EQ(cyrillic.character, U'\u0439');
  EXPECT_EQ(player_action(cyrillic, false).act, PlayerAct::demo);
  // Return's key code is a plain '\r' without bit 30, so testing that bit alone would not be
  // enough to leave the character 0. The modifiers also show that either side's Alt or Ctrl sets
  // the flag.
  const WatchKey held = watch_key(kReturn, '\r', kModRightAlt | kModLeftCtrl, false);
  EXPECT_TRUE(held.alt);
  EXPECT_TRUE(held.ctrl);
  EXPECT_FALSE(held.shift);
  EXPECT_EQ(held.character, 0);
}

}  // namespace
}  // namespace vortex::platform
#endif
