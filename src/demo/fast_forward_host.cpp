/*
 * Counts ticks itself while fast-forwarding, so idling takes no real time, and after resume adds
 * the ticks the inner host has counted since then.
 */
#include "demo/fast_forward_host.h"

namespace vortex::demo {

std::uint64_t FastForwardHost::tick_count() {
  if (fast_forwarding_) return virtual_ticks_;
  return virtual_ticks_ + (inner_.tick_count() - inner_at_resume_);
}

void FastForwardHost::idle(const gfx::Screen& screen) {
  if (!fast_forwarding_) {
    inner_.idle(screen);
    return;
  }
  ++virtual_ticks_;
  inner_.poll_keys();
}

void FastForwardHost::resume() {
  if (!fast_forwarding_) return;
  fast_forwarding_ = false;
  // Marks the inner count at the switch, so the total continues without a jump.
  inner_at_resume_ = inner_.tick_count();
}

}  // namespace vortex::demo
