// The demo's clock on the page: ticks of the PC system timer (services/ticks.h) counted from
// the start of the run on the page's monotonic clock (performance.now(), in milliseconds),
// with the time spent paused taken out, at a speed (2: twice the PC's 18.2 ticks a second).
#pragma once

#include <cstdint>

namespace vortex::platform::web {

// Milliseconds to sleep, from elapsed_ms, until services::ticks_at_ms first exceeds tick: the
// time to the next boundary rounded up to a whole millisecond, 0 once the boundary has passed.
unsigned sleep_ms_until_after(std::uint64_t tick, double elapsed_ms);

class PageClock {
 public:
  explicit PageClock(double start_ms) : anchor_ms_(start_ms) {}

  // The demo's milliseconds since the start: the running time times the speed, less the time
  // paused; it stands still while paused.
  double elapsed_ms(double now_ms) const;
  std::uint64_t ticks(double now_ms) const;
  // Milliseconds of the page's time to sleep until ticks() first exceeds tick (rounded up; 0
  // once it has); while paused, the time it would take once resumed.
  unsigned sleep_ms_until_after(std::uint64_t tick, double now_ms) const;

  // From now on the clock reads tick, a microsecond into it so that rounding never reads the
  // tick before; paused or not (a seek).
  void jump_to(std::uint64_t tick, double now_ms);
  void pause(double now_ms);
  void resume(double now_ms);
  bool paused() const { return paused_; }
  // From now on the clock runs at speed (above 0); the time so far stays as it is.
  void set_speed(double speed, double now_ms);
  double speed() const { return speed_; }

 private:
  // The demo's time was anchor_elapsed_ms_ at the page's time anchor_ms_ (while paused: is).
  double anchor_ms_;
  double anchor_elapsed_ms_ = 0;
  double speed_ = 1.0;
  bool paused_ = false;
};

}  // namespace vortex::platform::web
