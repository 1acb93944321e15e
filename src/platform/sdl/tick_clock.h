// The demo's clock on a real-time host: ticks of the PC system timer (services/ticks.h)
// counted from the start of the run, with the time spent paused taken out, running at a speed
// (2: twice as fast as the PC's 18.2 ticks a second). Pure arithmetic over nanosecond readings
// of a monotonic clock, which the caller supplies.
#pragma once

#include <cstdint>

#include "services/ticks.h"

namespace vortex::platform {

class TickClock {
 public:
  explicit TickClock(std::uint64_t start_ns) : anchor_ns_(start_ns) {}

  // The demo's time since the start: the running time times the speed, less the time paused;
  // it stands still while paused.
  std::uint64_t elapsed_ns(std::uint64_t now_ns) const;
  std::uint64_t ticks(std::uint64_t now_ns) const {
    return services::ticks_at_ns(elapsed_ns(now_ns));
  }
  // Nanoseconds of real time from now until ticks() first exceeds tick; 0 when it already
  // has. While paused the clock does not move, and the answer is the time it would take once
  // resumed.
  std::uint64_t ns_until_after(std::uint64_t tick, std::uint64_t now_ns) const;

  // From now on the clock reads tick's start, paused or not (a seek).
  void jump_to(std::uint64_t tick, std::uint64_t now_ns);
  void pause(std::uint64_t now_ns);
  void resume(std::uint64_t now_ns);
  bool paused() const { return paused_; }
  // Stands still from hold to release as in a pause, whether paused or not: for the time the
  // player itself keeps the demo from drawing (a switch to full screen waits for the window
  // manager), which the demo's time must not count.
  void hold(std::uint64_t now_ns);
  void release(std::uint64_t now_ns);
  // From now on the clock runs at speed (above 0); the time so far stays as it is.
  void set_speed(double speed, std::uint64_t now_ns);
  double speed() const { return speed_; }

 private:
  // The demo's time was anchor_elapsed_ns_ at the real time anchor_ns_ (while paused or
  // held: is).
  std::uint64_t anchor_ns_;
  std::uint64_t anchor_elapsed_ns_ = 0;
  double speed_ = 1.0;
  bool paused_ = false;
  bool held_ = false;
  bool running() const { return !paused_ && !held_; }
  // Stops or restarts the running time as the state goes from running to not or back.
  void stopping(std::uint64_t now_ns);
  void starting(std::uint64_t now_ns);
};

}  // namespace vortex::platform
