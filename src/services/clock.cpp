#include "services/clock.h"

#include <cmath>

#include "gfx/runtime_error.h"
#include "services/stop_request.h"
#include "services/ticks.h"

namespace vortex::services {

namespace {

// The Escape check made in every pass of a wait loop; keys that arrived are taken first. A
// stop asked for from outside (a signal) unwinds the run here too.
void escape_check(Host& host, KeyTrap& trap) {
  host.poll_keys();
  throw_if_stop_requested();
  trap.escape_trap();
}

// frame_counter as a 32-bit integer, rounded to nearest with ties to even. A value that does
// not fit is an overflow, as any conversion of a single to a long integer would be.
std::int32_t frame_counter_as_long(float frame_counter) {
  const float rounded = std::nearbyint(frame_counter);
  if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f)) throw RuntimeError(kOverflow);
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

float clock_value(std::uint64_t ticks) {
  return static_cast<float>(tick_seconds(ticks));
}

bool tick_condition_holds(TickCondition condition, float frame_counter) {
  const std::int32_t count = frame_counter_as_long(frame_counter);
  switch (condition) {
    case TickCondition::modulus_3:
      return count % 3 != 0;
    case TickCondition::modulus_7:
      return count % 7 == 0;
  }
  return false;
}

void Pacing::begin_wait(WaitKind kind) {
  ++wait_calls_;
  if (observer_ != nullptr) observer_->on_wait(kind, host_.tick_count(), screen_);
}

void Pacing::end_wait() {
  if (observer_ != nullptr) observer_->on_wait_return(host_.tick_count());
}

void Pacing::pass() {
  host_.idle(screen_);
}

void Pacing::wait_next_tick() {
  begin_wait(WaitKind::tick);
  const float mark = clock_seconds();
  for (;;) {
    escape_check(host_, trap_);
    if (clock_seconds() != mark) return end_wait();
    pass();
  }
}

void Pacing::hold_seconds(int n) {
  begin_wait(WaitKind::hold);
  const float mark = clock_seconds();
  // Exact in double: a clock value (0 or at least one tick) plus a few seconds spans far
  // fewer than 53 bits.
  const double end = static_cast<double>(mark) + n;
  for (;;) {
    escape_check(host_, trap_);
    if (!(static_cast<double>(clock_seconds()) < end)) return end_wait();
    pass();
  }
}

void Pacing::wait_next_tick_if(TickCondition condition, float frame_counter) {
  begin_wait(WaitKind::tick_if);
  const float mark = clock_seconds();
  for (;;) {
    escape_check(host_, trap_);
    const bool waits = tick_condition_holds(condition, frame_counter);
    if (!(clock_seconds() == mark && waits)) return end_wait();
    pass();
  }
}

}  // namespace vortex::services
