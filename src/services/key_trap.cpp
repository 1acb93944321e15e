/*
 * Matches keyboard bytes against a table of key slots and runs the matching handlers later,
 * outside detection. detect_key only marks a slot pending and raises a flag; escape_trap in the
 * header sees that flag and calls run_due, which moves pending slots into a queue and runs
 * handlers from its front. A handler therefore runs at one of the program's own checks, not while
 * a key is being delivered.
 */
#include "services/key_trap.h"

#include <utility>

#include "gfx/runtime_error.h"

namespace vortex::services {

namespace {

constexpr std::uint8_t kBothShifts = kRightShift | kLeftShift;
constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t kPausePrefix = 0xE1;

std::uint8_t normalise_shifts(std::uint8_t flags) {
  return (flags & kBothShifts) != 0 ? static_cast<std::uint8_t>(flags | kBothShifts) : flags;
}

std::size_t slot_index(int slot) {
  // Slots 15 to 25 map to indexes 0 to 10; any other number throws.
  if (slot < kFirstTrapSlot || slot > kLastTrapSlot) throw RuntimeError(kIllegalFunctionCall);
  return static_cast<std::size_t>(slot - kFirstTrapSlot);
}

}  // namespace

std::uint8_t normalise_flags(std::uint8_t flags, bool extended) {
  auto normal = static_cast<std::uint8_t>(normalise_shifts(flags) & ~(kScrollLock | kInsert));
  if (extended) normal |= kInsert;
  return normal;
}

void KeyTrap::define_trap_key(int slot, std::uint8_t flags, std::uint8_t scan_code) {
  TrapKey& key = slots_[slot_index(slot)];
  // Only the Shift bits are normalised here, so an extended key must be defined with kInsert, and
  // a slot holding kScrollLock never matches.
  key.flags = normalise_shifts(flags);
  key.scan_code = scan_code;
  key.defined = true;
}

void KeyTrap::set_trap_handler(int slot, std::function<void()> handler) {
  slots_[slot_index(slot)].handler = std::move(handler);
}

void KeyTrap::enable_trap_key(int slot) {
  slots_[slot_index(slot)].enabled = true;
}

const TrapKey& KeyTrap::slot(int slot) const {
  return slots_[slot_index(slot)];
}

bool KeyTrap::detect_key(std::uint8_t byte, std::uint8_t status) {
  if (byte == kExtendedPrefix || byte == kPausePrefix) {
    prefix_ = true;
    return false;
  }
  const std::uint8_t flags = normalise_flags(status, prefix_);
  prefix_ = false;
  for (TrapKey& key : slots_) {
    // The flags must match exactly, Caps Lock and Num Lock included; the lowest matching slot
    // wins.
    if (key.defined && key.enabled && key.flags == flags && key.scan_code == byte) {
      // Presses repeated before the next run_due merge into one.
      key.pending = true;
      activity_ = true;
      return true;
    }
  }
  return false;
}

void KeyTrap::run_due() {
  // The flag is cleared before the scan, so a press arriving during it is found next time.
  activity_ = false;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    TrapKey& key = slots_[i];
    if (!key.pending) continue;
    key.pending = false;
    if (key.enabled && key.handler) queue_.push_back(kFirstTrapSlot + static_cast<int>(i));
  }
  // One handler runs per call; the rest stay queued, and a non-empty queue brings escape_trap back
  // here.
  if (queue_.empty() || ending_) return;
  const int due = queue_.front();
  queue_.pop_front();
  // A copy, so that a handler may replace itself while it runs.
  const std::function<void()> handler = slots_[slot_index(due)].handler;
  if (!handler) return;
  handler_ran_ = true;
  handler();
}

}  // namespace vortex::services
