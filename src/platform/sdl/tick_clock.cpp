#include "platform/sdl/tick_clock.h"

namespace vortex::platform {
namespace {

// 1193182 / (65536 * 10^9) in lowest terms.
constexpr std::uint64_t kTicksNumerator = 596591;
constexpr std::uint64_t kTicksDenominator = 32768ull * 1000000000ull;

// The products outgrow 64 bits after a few hours, so they are formed in 128.
__extension__ typedef unsigned __int128 Wide;

}  // namespace

std::uint64_t ticks_after(std::uint64_t elapsed_ns) {
  return static_cast<std::uint64_t>(Wide{elapsed_ns} * kTicksNumerator / kTicksDenominator);
}

std::uint64_t tick_start_ns(std::uint64_t tick) {
  return static_cast<std::uint64_t>((Wide{tick} * kTicksDenominator + kTicksNumerator - 1) /
                                    kTicksNumerator);
}

std::uint64_t TickClock::elapsed_ns(std::uint64_t now_ns) const {
  const std::uint64_t until = paused_ ? paused_at_ns_ : now_ns;
  return until - start_ns_ - paused_total_ns_;
}

std::uint64_t TickClock::ns_until_after(std::uint64_t tick, std::uint64_t now_ns) const {
  const std::uint64_t boundary = tick_start_ns(tick + 1);
  const std::uint64_t elapsed = elapsed_ns(now_ns);
  return boundary > elapsed ? boundary - elapsed : 0;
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
