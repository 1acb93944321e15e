// From the browser's keyboard events to the bytes of a PC keyboard: set-1 scan codes by the
// physical key (KeyboardEvent.code), the extended-key prefix and the BIOS keyboard status byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc_keyboard.h"
#include "platform/watching.h"

namespace vortex::platform::web {

// The PC key at a KeyboardEvent.code ("Escape", "KeyA", "ArrowUp"); none for keys the PC
// keyboard does not have and for Pause, whose byte sequence the demo never looks at.
std::optional<PcKey> pc_key(std::string_view dom_code);

// The modifier and lock states of a keyboard event as the page passes them: one bit each for
// shiftKey, ctrlKey, altKey and getModifierState("ScrollLock"/"NumLock"/"CapsLock").
enum DomModifier : int {
  kDomShift = 1,
  kDomCtrl = 2,
  kDomAlt = 4,
  kDomScrollLock = 8,
  kDomNumLock = 16,
  kDomCapsLock = 32,
};

// The status byte: Shift sets both Shift bits (0x03), then Ctrl 0x04, Alt 0x08, Scroll Lock
// 0x10, Num Lock 0x20, Caps Lock 0x40, and Insert 0x80 from the host's toggle.
std::uint8_t status_byte(int dom_modifiers, bool insert_on);

// The Insert key, whose presses toggle the Insert bit of the status byte.
bool is_insert(std::string_view dom_code);

// The key as the watcher's rules take it (platform/watching.h): the PC key at the code, the
// layout's character from KeyboardEvent.key (UTF-8) when it is one code point, Pause,
// the modifiers and whether it is a repeat.
WatchKey watch_key(std::string_view dom_code, std::string_view dom_key, int dom_modifiers,
                   bool repeat);

}  // namespace vortex::platform::web
