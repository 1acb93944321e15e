// Clock values and the pacing waits built on the host's tick counter.
#pragma once

#include <cstdint>

#include "gfx/screen.h"
#include "services/host.h"
#include "services/key_trap.h"

namespace vortex::services {

// The clock value of tick t: tick_seconds(t), rounded once to single.
float clock_value(std::uint64_t ticks);

enum class TickCondition { modulus_3, modulus_7 };
// True when the wait should wait: modulus 3 when fc MOD 3 != 0, modulus 7 when fc MOD 7 == 0,
// with fc rounded to nearest (ties to even) as a 32-bit integer.
bool tick_condition_holds(TickCondition condition, float frame_counter);

enum class WaitKind { hold, tick, tick_if };

// Sees every call of a pacing wait, when it is called, the ticks the counter reaches, and the
// start of end_program.
class WaitObserver {
 public:
  virtual ~WaitObserver() = default;
  virtual void on_wait(WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) = 0;
  // The counter reached tick t during a wait; screen is the picture drawn while it stood at
  // t - 1, the one on display from tick t - 1 to t (demo::SeekHost tells these).
  virtual void on_tick(std::uint64_t /*t*/, const gfx::Screen& /*screen*/) {}
  virtual void on_end(std::uint64_t /*ticks*/, const gfx::Screen& /*screen*/) {}
  // The wait called last returns, with the counter at ticks (not after an Escape, which ends
  // the program from inside the wait).
  virtual void on_wait_return(std::uint64_t /*ticks*/) {}
};

class Pacing {
 public:
  Pacing(Host& host, KeyTrap& trap, const gfx::Screen& screen)
      : host_(host), trap_(trap), screen_(screen) {}

  float clock_seconds() { return clock_value(host_.tick_count()); }
  // Returns at the first change of the clock value after the call.
  void wait_next_tick();
  // Returns once the clock value is no longer below the value at the start plus n.
  void hold_seconds(int n);
  // Waits for the next tick only while the condition holds for frame_counter.
  void wait_next_tick_if(TickCondition condition, float frame_counter);

  void set_observer(WaitObserver* observer) { observer_ = observer; }
  WaitObserver* observer() const { return observer_; }
  std::uint64_t wait_calls() const { return wait_calls_; }
  // A run resumed from a saved state goes on counting from that state's count.
  void resume_wait_calls(std::uint64_t calls) { wait_calls_ = calls; }

 private:
  void begin_wait(WaitKind kind);
  void end_wait();
  // One pass of a wait loop whose end condition did not hold.
  void pass();

  Host& host_;
  KeyTrap& trap_;
  const gfx::Screen& screen_;
  WaitObserver* observer_ = nullptr;
  std::uint64_t wait_calls_ = 0;
};

}  // namespace vortex::services
