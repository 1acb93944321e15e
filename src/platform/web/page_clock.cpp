/*
 * Derives demo time from page time through an anchor, a pair of the two times from which the clock
 * runs on at the current speed. Pausing, resuming and changing speed rewrite the anchor without
 * moving the demo time; only a seek makes it jump.
 */
#include "platform/web/page_clock.h"

#include <cmath>

#include "services/ticks.h"

namespace vortex::platform::web {

unsigned sleep_ms_until_after(std::uint64_t tick, double elapsed_ms) {
  if (services::ticks_at_ms(elapsed_ms) > tick) return 0;
  const double boundary = services::tick_start_ms(tick + 1);
  const double ms = std::ceil(boundary - elapsed_ms);
  // Rounding can put the computed boundary a hair early; a millisecond more reaches the tick.
  return ms < 1 ? 1u : static_cast<unsigned>(ms);
}

double PageClock::elapsed_ms(double now_ms) const {
  if (paused_) return anchor_elapsed_ms_;
  return anchor_elapsed_ms_ + (now_ms - anchor_ms_) * speed_;
}

std::uint64_t PageClock::ticks(double now_ms) const {
  return services::ticks_at_ms(elapsed_ms(now_ms));
}

unsigned PageClock::sleep_ms_until_after(std::uint64_t tick, double now_ms) const {
  const double elapsed = elapsed_ms(now_ms);
  const unsigned demo_ms = web::sleep_ms_until_after(tick, elapsed);
  if (demo_ms == 0 || speed_ == 1.0) return demo_ms;
  // The distance to the boundary is demo time, so it is divided by the speed: 30 ms left at speed
  // 2 is a 15 ms sleep.
  const double ms = std::ceil((services::tick_start_ms(tick + 1) - elapsed) / speed_);
  return ms < 1 ? 1u : static_cast<unsigned>(ms);
}

void PageClock::jump_to(std::uint64_t tick, double now_ms) {
  anchor_elapsed_ms_ = services::tick_start_ms(tick) + 0.001;
  anchor_ms_ = now_ms;
}

void PageClock::pause(double now_ms) {
  if (paused_) return;
  anchor_elapsed_ms_ = elapsed_ms(now_ms);
  paused_ = true;
}

void PageClock::resume(double now_ms) {
  if (!paused_) return;
  paused_ = false;
  // pause() froze the demo time, so moving only the page time forward leaves the pause out of the
  // count.
  anchor_ms_ = now_ms;
}

void PageClock::set_speed(double speed, double now_ms) {
  // Banks the time run at the old speed first; otherwise 1000 ms run at speed 1 would read 2000
  // after a change to 2. While paused the demo time is already banked, and resume() sets the page
  // time.
  if (!paused_) {
    anchor_elapsed_ms_ = elapsed_ms(now_ms);
    anchor_ms_ = now_ms;
  }
  speed_ = speed;
}

}  // namespace vortex::platform::web
