/*
 * Checks the path from a browser's key event to the input a KeyTrap reads: a DOM code name becomes
 * a make code with an extended flag, that becomes one or two bytes, and the modifier bits become a
 * status byte. The fixture chains these steps to show which presses of Escape are caught. The
 * remaining tests follow a second path, where watch_key gathers position, character and modifiers
 * and player_action chooses an act from them.
 */
#include "platform/web/dom_keys.h"

#include <gtest/gtest.h>

#include "services/key_trap.h"

namespace vortex::platform::web {
namespace {

TEST(DomPcKey, GivesSetOneMakeCodesByPhysicalKey) {
  const struct {
    const char* code;
    PcKey key;
  } cases[] = {
      {"Escape", {0x01, false}},        {"Digit1", {0x02, false}},
      {"Digit0", {0x0B, false}},        {"Backspace", {0x0E, false}},
      {"KeyQ", {0x10, false}},          {"Enter", {0x1C, false}},
      {"ControlLeft", {0x1D, false}},   {"KeyA", {0x1E, false}},
      {"Backquote", {0x29, false}},     {"ShiftLeft", {0x2A, false}},
      {"KeyZ", {0x2C, false}},          {"ShiftRight", {0x36, false}},
      {"AltLeft", {0x38, false}},       {"Space", {0x39, false}},
      {"CapsLock", {0x3A, false}},      {"F1", {0x3B, false}},
      {"F10", {0x44, false}},           {"NumLock", {0x45, false}},
      {"ScrollLock", {0x46, false}},    {"Numpad7", {0x47, false}},
      {"NumpadDecimal", {0x53, false}}, {"IntlBackslash", {0x56, false}},
      {"F12", {0x58, false}},           {"NumpadEnter", {0x1C, true}},
      {"ControlRight", {0x1D, true}},   {"NumpadDivide", {0x35, true}},
      {"AltRight", {0x38, true}},       {"ArrowUp", {0x48, true}},
      {"Insert", {0x52, true}},         {"Delete", {0x53, true}},
      {"MetaLeft", {0x5B, true}},       {"ContextMenu", {0x5D, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(pc_key(c.code), c.key) << c.code;
}

TEST(DomPcKey, HasNoKeyForCodesThePcKeyboardLacks) {
  // Names match exactly, case included, so "escape" finds nothing although "Escape" does. An
  // unknown name gives an empty optional rather than a default key, and callers must test for that
  // before building bytes.
  for (const char* code : {"", "Pause", "Fn", "F13", "AudioVolumeUp", "escape", "Unidentified"}) {
    EXPECT_FALSE(pc_key(code).has_value()) << "'" << code << "'";
  }
}

TEST(DomKeyBytes, SendsThePrefixForExtendedKeysAndBit7OnRelease) {
  const struct {
    PcKey key;
    bool released;
    KeyBytes bytes;
  } cases[] = {
      {{0x01, false}, false, {{0x01, 0}, 1}},
      {{0x01, false}, true, {{0x81, 0}, 1}},
      {{0x48, true}, false, {{0xE0, 0x48}, 2}},
      {{0x48, true}, true, {{0xE0, 0xC8}, 2}},
  };
  for (const auto& c : cases) {
    // Releasing the key with make code 0x48 gives 0x48 | 0x80 = 0xC8; the 0xE0 before it is the
    // same for press and release.
    const KeyBytes bytes = key_bytes(c.key, c.released);
    EXPECT_EQ(bytes.count, c.bytes.count);
    // The whole array is compared, so a one-byte key must also leave the second byte 0.
    EXPECT_EQ(bytes.bytes, c.bytes.bytes);
  }
}

TEST(DomStatusByte, SetsTheKeyboardStatusBits) {
  const struct {
    int modifiers;
    bool insert_on;
    std::uint8_t status;
  } cases[] = {
      {0, false, 0x00},
      {kDomShift, false, 0x03},  // either Shift sets both Shift bits
      {kDomCtrl, false, 0x04},
      {kDomAlt, false, 0x08},
      {kDomScrollLock, false, 0x10},
      {kDomNumLock, false, 0x20},
      {kDomCapsLock, false, 0x40},
      {0, true, 0x80},
      {kDomShift | kDomCtrl | kDomAlt | kDomScrollLock | kDomNumLock | kDomCapsLock, true, 0xFF},
      {kDomNumLock | kDomCapsLock, false, 0x60},
  };
  for (const auto& c : cases) {
    // The bits simply add up: Num Lock 0x20 and Caps Lock 0x40 give 0x60. Insert is no modifier
    // bit here, so its state comes as a separate argument and sets 0x80.
    EXPECT_EQ(status_byte(c.modifiers, c.insert_on), c.status) << "modifiers " << c.modifiers;
  }
}

// Key events as the page passes them, through the trap armed for Escape with Shift, Ctrl and
// Alt clear in each state of Num Lock and Caps Lock.
class DomKeysThroughTrap : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::uint8_t flags[] = {0x00, 0x20, 0x40, 0x60};
    // One slot for each combination of Num Lock (0x20) and Caps Lock (0x40): slot 15 takes
    // flags[0] = 0x00 and slot 18 takes flags[3] = 0x60. A change to the slot range must keep slot
    // - 15 within the four entries.
    for (int slot = 15; slot <= 18; ++slot) {
      trap.define_trap_key(slot, flags[slot - 15], services::kEscapeScanCode);
      // The handler does nothing, as the tests judge by what detect_key returns.
      trap.set_trap_handler(slot, [] {});
      trap.enable_trap_key(slot);
    }
  }

  bool trapped(const char* code, bool released, int modifiers) {
    const std::optional<PcKey> key = pc_key(code);
    // A code without a PC key counts as not trapped, so a row that expects false tests the trap
    // only if pc_key knows its code.
    if (!key) return false;
    const KeyBytes bytes = key_bytes(*key, released);
    bool any = false;
    for (int i = 0; i < bytes.count; ++i) {
      // Because |= does not short-circuit, the trap receives each byte in order, even after one
      // has matched.
      any |=
          trap.detect_key(bytes.bytes[static_cast<std::size_t>(i)], status_byte(modifiers, false));
    }
    return any;
  }

  services::KeyTrap trap;
};

TEST_F(DomKeysThroughTrap, EscapeIsTrappedInEveryLockStateButNotWithShiftCtrlOrAlt) {
  const struct {
    const char* code;
    bool released;
    int modifiers;
    bool trapped;
  } cases[] = {
      {"Escape", false, 0, true},
      {"Escape", false, kDomNumLock, true},
      {"Escape", false, kDomCapsLock, true},
      {"Escape", false, kDomNumLock | kDomCapsLock, true},
      {"Escape", false, kDomScrollLock, true},
      {"Escape", false, kDomShift, false},
      {"Escape", false, kDomCtrl, false},
      {"Escape", false, kDomAlt, false},
      {"Escape", true, 0, false},  // the release, 0x81
      {"Digit1", false, 0, false},
      {"KeyA", false, 0, false},
  };
  for (const auto& c : cases) {
    // Scroll Lock makes the status 0x10, which is in none of the four slots' flags, yet Escape
    // must still be trapped: the trap has to disregard that bit, while Shift, Ctrl and Alt must
    // prevent a match.
    EXPECT_EQ(trapped(c.code, c.released, c.modifiers), c.trapped)
        << c.code << (c.released ? " released" : " pressed") << ", modifiers " << c.modifiers;
  }
}

TEST(DomInsert, IsTheInsertKeyOnly) {
  EXPECT_TRUE(is_insert("Insert"));
  // Numpad0 shares make code 0x52 with Insert and differs only in the extended flag, so the make
  // code alone could not tell them apart.
  EXPECT_FALSE(is_insert("Numpad0"));
  EXPECT_FALSE(is_insert("Delete"));
}

TEST(DomWatchKey, ThePositionTheLayoutsCharacterPauseAndTheModifiers) {
  const WatchKey azerty = watch_key("KeyA", "q", kDomShift | kDomCapsLock, true);
  // On this layout the key at A's place types q: the position stays 0x1E while the character
  // follows the layout.
  EXPECT_EQ(azerty.key, (PcKey{0x1E, false}));
  EXPECT_EQ(azerty.character, 'q');
  EXPECT_TRUE(azerty.shift);
  EXPECT_FALSE(azerty.ctrl);
  EXPECT_TRUE(azerty.repeat);
  EXPECT_EQ(watch_key("KeyK", "K", kDomShift, false).character, 'k') << "in lower case";
  EXPECT_EQ(watch_key("Space", " ", 0, false).character, 0);
  EXPECT_EQ(watch_key("ArrowLeft", "ArrowLeft", 0, false).character, 0);
  EXPECT_EQ(watch_key("KeyQ", "\u0439", 0, false).character, U'\u0439') << "the whole code point";
  EXPECT_EQ(watch_key("KeyQ", "Dead", 0, false).character, 0) << "a key's name: by position";
  const WatchKey pause = watch_key("Pause", "Pause", kDomCtrl | kDomAlt, false);
  EXPECT_TRUE(pause.pause_key);
  EXPECT_FALSE(pause.key.has_value());
  EXPECT_TRUE(pause.ctrl);
  EXPECT_TRUE(pause.alt);
  // Through the watcher's rules, as the page's keys go.
  EXPECT_EQ(player_action(watch_key("BracketRight", "]", 0, false), false).act, PlayerAct::faster);
  EXPECT_EQ(player_action(watch_key("KeyA", "q", 0, false), true).act, PlayerAct::quit);
  // Digits go by position: this key types a quotation mark, yet its place, Digit3, still asks for
  // tenth 3.
  EXPECT_EQ(player_action(watch_key("Digit3", "\"", 0, false), false).seek,
            (demo::SeekRequest{demo::Command::to_tenth, 3}));
}

// Letters of other layouts are not the player's keys, whatever their code points' low bits or
// their keys' places on a US keyboard.
TEST(DomWatchKey, LettersOfOtherLayoutsAreNotThePlayersKeys) {
  const struct {
    const char* code;
    const char* key;
  } cases[] = {
      {"Semicolon", "\u00f1"},    // Spanish ñ (low bits: q)
      {"Backquote", "\u0451"},    // Russian ё (Q)
      {"KeyF", "\u0430"},         // Russian а (0; at f's place)
      {"KeyQ", "\u0439"},         // Russian й (9; at q's place)
      {"KeyS", "\u044b"},         // Russian ы (K)
      {"BracketLeft", "\u00f0"},  // Icelandic ð (p; at ['s place)
      {"KeyW", "\u0446"},         // Russian ц (F)
      {"Semicolon", "\u00e6"},    // Danish æ (f)
      {"KeyP", "\u00de"},         // Icelandic Þ, upper case
  };
  for (const auto& c : cases) {
    for (const bool paused : {false, true}) {
      // Masking would go wrong here: 0xF1 & 0x7F is 0x71, the code of q, so ñ would quit the
      // player. Falling back to the position would fail too, as й sits at q's place.
      const PlayerAct act = player_action(watch_key(c.code, c.key, 0, false), paused).act;
      EXPECT_EQ(act, paused ? PlayerAct::ignore : PlayerAct::demo) << c.code << " " << c.key;
    }
  }
  // The same places with the layout's Latin letters are.
  EXPECT_EQ(player_action(watch_key("KeyQ", "q", 0, false), false).act, PlayerAct::quit);
  EXPECT_EQ(player_action(watch_key("KeyF", "f", 0, false), false).act,
            PlayerAct::toggle_fullscreen);
}

}  // namespace
}  // namespace vortex::platform::web
