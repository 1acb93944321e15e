/*
 * Extends demo time in a straight line from an anchor pair at the current speed. Stopping folds
 * the run so far into the anchor; starting again moves only its real-time half, so the gap goes
 * uncounted. Pause and hold are separate flags, and either one stops the clock.
 */
#include "platform/sdl/tick_clock.h"

#include <cmath>

namespace vortex::platform {

std::uint64_t TickClock::elapsed_ns(std::uint64_t now_ns) const {
  if (!running()) return anchor_elapsed_ns_;
  // Unsigned arithmetic wraps, so an anchor set ahead of now (a seek early in the monotonic
  // clock's life) still gives the elapsed time back.
  const std::uint64_t run_ns = now_ns - anchor_ns_;
  if (speed_ == 1.0) return anchor_elapsed_ns_ + run_ns;
  return anchor_elapsed_ns_ + static_cast<std::uint64_t>(static_cast<long double>(run_ns) * speed_);
}

std::uint64_t TickClock::ns_until_after(std::uint64_t tick, std::uint64_t now_ns) const {
  const std::uint64_t boundary = services::tick_start_ns(tick + 1);
  const std::uint64_t elapsed = elapsed_ns(now_ns);
  if (boundary <= elapsed) return 0;
  const std::uint64_t left = boundary - elapsed;
  if (speed_ == 1.0) return left;
  // Rounded up so that the wait does not end short of the boundary: 10 ns left at speed 3 gives 4,
  // as 3 would cover only 9.
  return static_cast<std::uint64_t>(std::ceil(static_cast<long double>(left) / speed_));
}

void TickClock::jump_to(std::uint64_t tick, std::uint64_t now_ns) {
  anchor_elapsed_ns_ = services::tick_start_ns(tick);
  anchor_ns_ = now_ns;
}

void TickClock::stopping(std::uint64_t now_ns) {
  if (running()) anchor_elapsed_ns_ = elapsed_ns(now_ns);
}

void TickClock::starting(std::uint64_t now_ns) {
  if (running()) anchor_ns_ = now_ns;
}

void TickClock::pause(std::uint64_t now_ns) {
  // Must precede the flag, since stopping() does nothing once running() is false.
  stopping(now_ns);
  paused_ = true;
}

void TickClock::resume(std::uint64_t now_ns) {
  if (!paused_) return;
  paused_ = false;
  starting(now_ns);
}

void TickClock::hold(std::uint64_t now_ns) {
  stopping(now_ns);
  held_ = true;
}

void TickClock::release(std::uint64_t now_ns) {
  if (!held_) return;
  held_ = false;
  starting(now_ns);
}

void TickClock::set_speed(double speed, std::uint64_t now_ns) {
  if (running()) {
    // Banks the run so far at the old speed, before speed_ changes.
    anchor_elapsed_ns_ = elapsed_ns(now_ns);
    anchor_ns_ = now_ns;
  }
  speed_ = speed;
}

}  // namespace vortex::platform
