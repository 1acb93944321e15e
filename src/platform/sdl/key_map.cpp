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
  return status_byte(KeyboardState{.shift = (sdl_modifiers & KMOD_SHIFT) != 0,
                                   .ctrl = (sdl_modifiers & KMOD_CTRL) != 0,
                                   .alt = (sdl_modifiers & KMOD_ALT) != 0,
                                   .scroll_lock = (sdl_modifiers & KMOD_SCROLL) != 0,
                                   .num_lock = (sdl_modifiers & KMOD_NUM) != 0,
                                   .caps_lock = (sdl_modifiers & KMOD_CAPS) != 0,
                                   .insert = insert_on});
}

WindowKey window_key(int sdl_scancode, int sdl_modifiers) {
  switch (sdl_scancode) {
    case SDL_SCANCODE_F11:
      return WindowKey::toggle_fullscreen;
    case SDL_SCANCODE_RETURN:
      return sdl_modifiers & KMOD_ALT ? WindowKey::toggle_fullscreen : WindowKey::none;
    case SDL_SCANCODE_F12:
      return WindowKey::screenshot;
    case SDL_SCANCODE_PAUSE:
      return WindowKey::pause;
    default:
      return WindowKey::none;
  }
}

bool ends_pause(int sdl_scancode) {
  switch (sdl_scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
      return false;
    default:
      return true;
  }
}

bool is_insert(int sdl_scancode) {
  return sdl_scancode == SDL_SCANCODE_INSERT;
}

}  // namespace vortex::platform
