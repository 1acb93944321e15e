// The one interface through which the demo reaches its host: the tick counter, the passing
// of time inside a wait, the presented screen and the key events.
#pragma once

#include <cstdint>

#include "gfx/screen.h"
#include "services/key_trap.h"

namespace vortex::services {

// Thrown from idle by a host that ends the run where it stands (the page stopping at a chosen
// tick): an orderly end, with the screen as it stood.
struct HostStop {};

class Host {
 public:
  virtual ~Host() = default;

  // Ticks (services/ticks.h) since the start of the run; never wraps during a run.
  virtual std::uint64_t tick_count() = 0;

  // A wait found its end condition false: show the screen, then let time pass until the
  // tick counter may have advanced or a key event was delivered. The headless host advances
  // its counter by exactly one tick here.
  virtual void idle(const gfx::Screen& screen) = 0;

  // Delivers pending key events to the trap without waiting.
  virtual void poll_keys() {}

  void connect_keys(KeyTrap& trap) { trap_ = &trap; }

 protected:
  // Hands one keyboard byte, with the status byte at its arrival, to key detection.
  bool deliver_key_byte(std::uint8_t byte, std::uint8_t status) {
    return trap_ != nullptr && trap_->detect_key(byte, status);
  }

 private:
  KeyTrap* trap_ = nullptr;
};

}  // namespace vortex::services
