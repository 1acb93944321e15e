// From SDL's keyboard events to the bytes of a PC keyboard: set-1 scan codes, the extended-key
// prefix and the BIOS keyboard status byte. SDL values are taken as plain integers (scan codes
// are the USB keyboard usage IDs, modifiers SDL's KMOD bits), so this header has no SDL.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc_keyboard.h"
#include "platform/watching.h"

namespace vortex::platform {

// The PC key at an SDL scan code; none for keys the PC keyboard does not have and for Pause,
// which the host keeps for itself.
std::optional<PcKey> pc_key(int sdl_scancode);

// The status byte for SDL's modifier state: either Shift sets both Shift bits, then Ctrl,
// Alt, Scroll Lock, Num Lock and Caps Lock, and Insert from the host's toggle.
std::uint8_t status_byte(int sdl_modifiers, bool insert_on);

// The key as the watcher's rules take it (platform/watching.h): the PC key at the scan code,
// the layout's character from SDL's key code when it is printable ASCII, Pause, the modifiers
// and whether it is a repeat. The media Play/Pause key is a Pause key.
WatchKey watch_key(int sdl_scancode, int sdl_keycode, int sdl_modifiers, bool repeat);

// The Insert key, whose presses toggle the Insert bit of the status byte.
bool is_insert(int sdl_scancode);

}  // namespace vortex::platform
