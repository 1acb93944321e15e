// From SDL's keyboard events to the bytes of a PC keyboard: set-1 scan codes, the extended-key
// prefix and the BIOS keyboard status byte. SDL values are taken as plain integers (scan codes
// are the USB keyboard usage IDs, modifiers SDL's KMOD bits), so this header has no SDL.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc_keyboard.h"

namespace vortex::platform {

// The PC key at an SDL scan code; none for keys the PC keyboard does not have and for Pause,
// which the host keeps for itself.
std::optional<PcKey> pc_key(int sdl_scancode);

// The status byte for SDL's modifier state: either Shift sets both Shift bits, then Ctrl,
// Alt, Scroll Lock, Num Lock and Caps Lock, and Insert from the host's toggle.
std::uint8_t status_byte(int sdl_modifiers, bool insert_on);

// Keys that act on the window rather than reaching the demo.
enum class WindowKey { none, toggle_fullscreen, screenshot, pause };
WindowKey window_key(int sdl_scancode, int sdl_modifiers);

// A press that ends a pause: any key but Shift, Ctrl, Alt, Insert and the lock keys.
bool ends_pause(int sdl_scancode);

// The Insert key, whose presses toggle the Insert bit of the status byte.
bool is_insert(int sdl_scancode);

}  // namespace vortex::platform
