// A host without a display: a virtual tick counter that advances by exactly one tick each
// time a wait finds its end condition false. Drawing takes no virtual time, so a whole run
// is instantaneous and the same every time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "services/host.h"

namespace vortex::platform {

class HeadlessHost : public services::Host {
 public:
  // Called each time the counter reaches a new value t, with the screen as it stands then.
  using TickListener = std::function<void(std::uint64_t t, const gfx::Screen& screen)>;

  std::uint64_t tick_count() override { return ticks_; }
  void idle(const gfx::Screen& screen) override;
  void poll_keys() override;

  void set_tick_listener(TickListener listener) { listener_ = std::move(listener); }

  // Scripted keyboard for tests: the byte arrives (with its status byte) once the counter
  // has reached t; bytes are delivered in the order scheduled.
  void schedule_key_byte(std::uint64_t t, std::uint8_t byte, std::uint8_t status);

 private:
  struct ScriptedByte {
    std::uint64_t t;
    std::uint8_t byte;
    std::uint8_t status;
  };

  std::uint64_t ticks_ = 0;
  TickListener listener_;
  std::vector<ScriptedByte> script_;
  std::size_t next_byte_ = 0;
};

}  // namespace vortex::platform
