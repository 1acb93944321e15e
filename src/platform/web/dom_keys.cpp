#include "platform/web/dom_keys.h"

#include "platform/key_table.h"
#include "services/key_trap.h"

namespace vortex::platform::web {

std::optional<PcKey> pc_key(std::string_view dom_code) {
  return pc_key_at_dom_code(dom_code);
}

std::uint8_t status_byte(int dom_modifiers, bool insert_on) {
  return status_byte(KeyboardState{.shift = (dom_modifiers & kDomShift) != 0,
                                   .ctrl = (dom_modifiers & kDomCtrl) != 0,
                                   .alt = (dom_modifiers & kDomAlt) != 0,
                                   .scroll_lock = (dom_modifiers & kDomScrollLock) != 0,
                                   .num_lock = (dom_modifiers & kDomNumLock) != 0,
                                   .caps_lock = (dom_modifiers & kDomCapsLock) != 0,
                                   .insert = insert_on});
}

bool is_insert(std::string_view dom_code) {
  return dom_code == "Insert";
}

bool ends_pause(std::string_view dom_code) {
  for (std::string_view kept :
       {"ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft",
        "MetaRight", "Insert", "CapsLock", "NumLock", "ScrollLock", "Pause"}) {
    if (dom_code == kept) return false;
  }
  return true;
}

}  // namespace vortex::platform::web
