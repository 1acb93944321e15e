#include "platform/sdl/tick_clock.h"

namespace vortex::platform {

std::uint64_t TickClock::elapsed_ns(std::uint64_t now_ns) const {
  const std::uint64_t until = paused_ ? paused_at_ns_ : now_ns;
  return until - start_ns_ - paused_total_ns_;
}

std::uint64_t TickClock::ns_until_after(std::uint64_t tick, std::uint64_t now_ns) const {
  const std::uint64_t boundary = services::tick_start_ns(tick + 1);
  const std::uint64_t elapsed = elapsed_ns(now_ns);
  return boundary > elapsed ? boundary - elapsed : 0;
}

void TickClock::jump_to(std::uint64_t tick, std::uint64_t now_ns) {
  // Unsigned arithmetic wraps, so elapsed_ns gives back tick_start_ns(tick) whatever now is.
  start_ns_ = (paused_ ? paused_at_ns_ : now_ns) - services::tick_start_ns(tick);
  paused_total_ns_ = 0;
}

void TickClock::pause(std::uint64_t now_ns) {
  if (paused_) return;
  paused_ = true;
  paused_at_ns_ = now_ns;
}

void TickClock::resume(std::uint64_t now_ns) {
  if (!paused_) return;
  paused_ = false;
  paused_total_ns_ += now_ns - paused_at_ns_;
}

}  // namespace vortex::platform
