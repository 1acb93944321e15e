// What a PC keyboard sends: set-1 make codes, the extended-key prefix, release codes, and the
// BIOS keyboard status byte at the moment a key arrives. Shared by every host that turns its
// own key events into these bytes for key detection.
#pragma once

#include <array>
#include <cstdint>

#include "services/key_trap.h"

namespace vortex::platform {

inline constexpr std::uint8_t kExtendedPrefix = 0xE0;
inline constexpr std::uint8_t kReleaseBit = 0x80;

struct PcKey {
  std::uint8_t make_code = 0;
  bool extended = false;  // sent after the prefix byte 0xE0
  bool operator==(const PcKey&) const = default;
};

struct KeyBytes {
  std::array<std::uint8_t, 2> bytes{};
  int count = 0;
};

// What the keyboard sends for a press or a release: the prefix first for an extended key,
// then the make code, with bit 7 set on release.
inline KeyBytes key_bytes(PcKey key, bool released) {
  KeyBytes out;
  if (key.extended) out.bytes[out.count++] = kExtendedPrefix;
  out.bytes[out.count++] = released ? key.make_code | kReleaseBit : key.make_code;
  return out;
}

// The modifier and lock keys as a host reports them.
struct KeyboardState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool scroll_lock = false;
  bool num_lock = false;
  bool caps_lock = false;
  bool insert = false;  // the host's toggle of the Insert key
};

// The status byte: either Shift sets both Shift bits, then Ctrl, Alt, Scroll Lock, Num Lock,
// Caps Lock and Insert each their own bit.
inline std::uint8_t status_byte(const KeyboardState& k) {
  std::uint8_t status = 0;
  if (k.shift) status |= services::kLeftShift | services::kRightShift;
  if (k.ctrl) status |= services::kCtrl;
  if (k.alt) status |= services::kAlt;
  if (k.scroll_lock) status |= services::kScrollLock;
  if (k.num_lock) status |= services::kNumLock;
  if (k.caps_lock) status |= services::kCapsLock;
  if (k.insert) status |= services::kInsert;
  return status;
}

}  // namespace vortex::platform
