#include "platform/sdl/key_map.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include "platform/key_table.h"
#include "services/key_trap.h"

namespace vortex::platform {

// The key table's window column holds USB usage IDs, which SDL's scan codes are.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_ESCAPE == 0x29 &&
              SDL_SCANCODE_NONUSHASH == 0x32 && SDL_SCANCODE_KP_ENTER == 0x58 &&
              SDL_SCANCODE_APPLICATION == 0x65 && SDL_SCANCODE_LCTRL == 0xE0 &&
              SDL_SCANCODE_RGUI == 0xE7);

std::optional<PcKey> pc_key(int sdl_scancode) {
  return pc_key_at_usb_usage(sdl_scancode);
}

std::uint8_t status_byte(int sdl_modifiers, bool insert_on) {
  // The KeyboardState argument selects the overload in pc_keyboard.h, so this is no recursion.
  // KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover the left and the right key.
  return status_byte(KeyboardState{.shift = (sdl_modifiers & KMOD_SHIFT) != 0,
                                   .ctrl = (sdl_modifiers & KMOD_CTRL) != 0,
                                   .alt = (sdl_modifiers & KMOD_ALT) != 0,
                                   .scroll_lock = (sdl_modifiers & KMOD_SCROLL) != 0,
                                   .num_lock = (sdl_modifiers & KMOD_NUM) != 0,
                                   .caps_lock = (sdl_modifiers & KMOD_CAPS) != 0,
                                   .insert = insert_on});
}

WatchKey watch_key(int sdl_scancode, int sdl_keycode, int sdl_modifiers, bool repeat) {
  WatchKey key;
  key.key = pc_key(sdl_scancode);
  // SDL's key codes of the printable keys are their characters' code points; the others have
  // bit 30 set, which no code point has.
  if (sdl_keycode > 0) key.character = layout_character(static_cast<char32_t>(sdl_keycode));
  key.pause_key = sdl_scancode == SDL_SCANCODE_PAUSE || sdl_scancode == SDL_SCANCODE_AUDIOPLAY;
  key.shift = (sdl_modifiers & KMOD_SHIFT) != 0;
  key.ctrl = (sdl_modifiers & KMOD_CTRL) != 0;
  key.alt = (sdl_modifiers & KMOD_ALT) != 0;
  key.repeat = repeat;
  return key;
}

bool is_insert(int sdl_scancode) {
  return sdl_scancode == SDL_SCANCODE_INSERT;
}

}  // namespace vortex::platform
