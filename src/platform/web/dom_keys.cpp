/*
 * Translates the fields of a browser's keyboard event into the PC key, status byte and WatchKey
 * that the platform code works with. Physical keys are found through the shared key table, and
 * modifiers are unpacked from the DomModifier bits. The functions keep no state, so the Insert
 * toggle comes from the caller.
 */
#include "platform/web/dom_keys.h"

#include "platform/key_table.h"
#include "platform/osd.h"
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

WatchKey watch_key(std::string_view dom_code, std::string_view dom_key, int dom_modifiers,
                   bool repeat) {
  WatchKey key;
  key.key = pc_key(dom_code);
  // KeyboardEvent.key is the character the key types, or the key's name ("ArrowLeft",
  // "Dead"): a character only when it is one code point.
  std::string_view rest = dom_key;
  // next_code_point() takes the first code point off rest, so an empty rest afterwards means there
  // was just one. "K" gives 'k'; "ArrowLeft" leaves "rrowLeft", so character stays 0 and the key
  // goes by position.
  const char32_t first = rest.empty() ? 0 : next_code_point(rest);
  if (rest.empty()) key.character = layout_character(first);
  key.pause_key = dom_code == "Pause";
  key.shift = (dom_modifiers & kDomShift) != 0;
  key.ctrl = (dom_modifiers & kDomCtrl) != 0;
  key.alt = (dom_modifiers & kDomAlt) != 0;
  key.repeat = repeat;
  return key;
}

}  // namespace vortex::platform::web
