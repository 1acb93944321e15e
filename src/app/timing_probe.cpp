#include "app/timing_probe.h"

#include <chrono>
#include <ctime>

namespace vortex::app {

namespace {

std::int64_t wall_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t cpu_clock_ns(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The drawing's own CPU time: the demo's thread only, not the window system's.
std::int64_t thread_cpu_now_ns() {
  return cpu_clock_ns(CLOCK_THREAD_CPUTIME_ID);
}

}  // namespace

ClockReading read_clocks() {
  return {wall_now_ns(), cpu_clock_ns(CLOCK_PROCESS_CPUTIME_ID)};
}

void TimingProbe::begin_scene(int scene, std::uint64_t ticks) {
  const ClockReading now = read_clocks();
  timing_.begin(scene, ticks, now);
  if (!drawing_) drawing_begins(now.wall_ns);
}

void TimingProbe::finish(std::uint64_t ticks) {
  timing_.end(ticks, read_clocks());
}

void TimingProbe::drawing_begins(std::int64_t now_ns) {
  drawing_ = true;
  drawing_since_ns_ = now_ns;
  drawing_since_cpu_ns_ = thread_cpu_now_ns();
}

void TimingProbe::drawing_ends(std::int64_t now_ns) {
  if (drawing_) {
    timing_.drawing(now_ns - drawing_since_ns_, thread_cpu_now_ns() - drawing_since_cpu_ns_);
  }
  drawing_ = false;
}

// The clock is read before the notice is passed on, and after it comes back on a return,
// so that the other observer's work is not counted as drawing.
void TimingProbe::on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) {
  drawing_ends(wall_now_ns());
  if (next_ != nullptr) next_->on_wait(kind, ticks, screen);
}

void TimingProbe::on_wait_return(std::uint64_t ticks) {
  if (next_ != nullptr) next_->on_wait_return(ticks);
  drawing_begins(wall_now_ns());
}

void TimingProbe::on_end(std::uint64_t ticks, const gfx::Screen& screen) {
  const ClockReading now = read_clocks();
  drawing_ends(now.wall_ns);
  timing_.end(ticks, now);
  if (next_ != nullptr) next_->on_end(ticks, screen);
}

}  // namespace vortex::app
