// A host without a display: the virtual clock (services/virtual_clock.h), advanced by exactly
// one tick each time a wait finds its end condition false, so that a whole run is
// instantaneous and the same every time. It does not seek; a run set to start later reaches
// its start unseen and goes on from there with the counter set to it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "demo/seek.h"
#include "services/virtual_clock.h"

namespace vortex::platform {

class HeadlessHost : public demo::PlayerHost {
 public:
  // Called each time the counter reaches a new value t, with the screen as it stands then.
  using TickListener = std::function<void(std::uint64_t t, const gfx::Screen& screen)>;

  std::uint64_t tick_count() override { return clock_.tick_count(); }
  void idle(const gfx::Screen& screen) override;
  void poll_keys() override;

  bool seekable() const override { return false; }
  std::optional<demo::SeekRequest> take_request() override { return std::nullopt; }
  void set_tick(std::uint64_t t) override { clock_.set_ticks(t); }
  void show(const gfx::Screen& /*screen*/) override {}
  bool paused() const override { return false; }

  // For tests: a hook into every tick, inside idle.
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

  services::VirtualClock clock_;
  TickListener listener_;
  std::vector<ScriptedByte> script_;
  std::size_t next_byte_ = 0;
};

}  // namespace vortex::platform
