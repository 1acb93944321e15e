// The Escape trap: key slots, key detection over (scan code, flags byte), and the check
// made before every step of the demo.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

namespace vortex::services {

inline constexpr int kFirstTrapSlot = 15;
inline constexpr int kLastTrapSlot = 25;
inline constexpr std::uint8_t kEscapeScanCode = 1;

// Flags-byte bits, as in the PC's keyboard status byte.
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
inline constexpr std::uint8_t kScrollLock = 0x10;
inline constexpr std::uint8_t kNumLock = 0x20;
inline constexpr std::uint8_t kCapsLock = 0x40;
inline constexpr std::uint8_t kInsert = 0x80;

// Either Shift bit sets both, Scroll Lock cleared, Insert cleared then set for extended keys.
std::uint8_t normalise_flags(std::uint8_t flags, bool extended);

struct TrapKey {
  std::uint8_t flags = 0;
  std::uint8_t scan_code = 0;
  bool defined = false;
  bool enabled = false;
  bool pending = false;
  std::function<void()> handler;
};

class KeyTrap {
 public:
  void define_trap_key(int slot, std::uint8_t flags, std::uint8_t scan_code);
  void set_trap_handler(int slot, std::function<void()> handler);
  void enable_trap_key(int slot);

  // Key detection for one keyboard byte with the status byte at its arrival. Prefix bytes
  // 0xE0 and 0xE1 mark the next byte as an extended key. Returns true when the byte was
  // trapped (a slot became pending) and so is not passed on.
  bool detect_key(std::uint8_t byte, std::uint8_t status);

  // The check before every step: one flag test unless a trapped key is due, then runs its
  // handler (unless the program is already ending).
  void escape_trap() {
    if (activity_ || !queue_.empty()) run_due();
  }

  void mark_ending() { ending_ = true; }
  bool ending() const { return ending_; }
  // A trapped key's handler has been run (the end came by a key, not by the program).
  bool handler_ran() const { return handler_ran_; }
  const TrapKey& slot(int slot) const;

 private:
  void run_due();

  std::array<TrapKey, kLastTrapSlot - kFirstTrapSlot + 1> slots_{};
  bool activity_ = false;
  bool prefix_ = false;
  bool ending_ = false;
  bool handler_ran_ = false;
  std::deque<int> queue_;
};

}  // namespace vortex::services
