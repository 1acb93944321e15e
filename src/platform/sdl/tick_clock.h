// The demo's clock on a real-time host: ticks of the PC system timer (services/ticks.h)
// counted from the start of the run, with the time spent paused taken out. Pure arithmetic
// over nanosecond readings of a monotonic clock, which the caller supplies.
#pragma once

#include <cstdint>

#include "services/ticks.h"

namespace vortex::platform {

class TickClock {
 public:
  explicit TickClock(std::uint64_t start_ns) : start_ns_(start_ns) {}

  // Running time since the start, less the time paused; stands still while paused.
  std::uint64_t elapsed_ns(std::uint64_t now_ns) const;
  std::uint64_t ticks(std::uint64_t now_ns) const {
    return services::ticks_at_ns(elapsed_ns(now_ns));
  }
  // Nanoseconds from now until ticks() first exceeds tick; 0 when it already has. While
  // paused the clock does not move, and the answer is the time it would take once resumed.
  std::uint64_t ns_until_after(std::uint64_t tick, std::uint64_t now_ns) const;

  // From now on the clock reads tick's start, paused or not (a seek).
  void jump_to(std::uint64_t tick, std::uint64_t now_ns);
  void pause(std::uint64_t now_ns);
  void resume(std::uint64_t now_ns);
  bool paused() const { return paused_; }

 private:
  std::uint64_t start_ns_;
  std::uint64_t paused_total_ns_ = 0;
  std::uint64_t paused_at_ns_ = 0;
  bool paused_ = false;
};

}  // namespace vortex::platform
