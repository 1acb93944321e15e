/*
 * Idling advances the virtual clock, then runs the listener, then delivers the scripted key bytes
 * that are now due.
 */
#include "platform/headless_host.h"

namespace vortex::platform {

void HeadlessHost::idle(const gfx::Screen& screen) {
  clock_.idle(screen);
  if (listener_) listener_(clock_.tick_count(), screen);
  poll_keys();
}

void HeadlessHost::poll_keys() {
  // An entry not yet due holds back those scheduled after it, even ones with a smaller t.
  while (next_byte_ < script_.size() && script_[next_byte_].t <= clock_.tick_count()) {
    const ScriptedByte& key = script_[next_byte_++];
    deliver_key_byte(key.byte, key.status);
  }
}

void HeadlessHost::schedule_key_byte(std::uint64_t t, std::uint8_t byte, std::uint8_t status) {
  script_.push_back({t, byte, status});
}

}  // namespace vortex::platform
