// The clock readings behind --timing: the wall clock at each wait's call and return, both
// clocks at each scene start and at the end. Watches the pacing as its observer and passes
// every notice on to the observer that was there before (the trace, say).
#pragma once

#include <cstdint>

#include "app/scene_timing.h"
#include "services/clock.h"

namespace vortex::app {

// The steady clock and the CPU time of the whole process, now.
ClockReading read_clocks();

class TimingProbe final : public services::WaitObserver {
 public:
  explicit TimingProbe(services::WaitObserver* next) : next_(next) {}

  // Scene `scene` begins with the counter at `ticks`; the first one starts the drawing clock.
  void begin_scene(int scene, std::uint64_t ticks);
  // Closes the last scene when the run ended without end_program (a run-time error).
  void finish(std::uint64_t ticks);

  const SceneTiming& timing() const { return timing_; }
  services::WaitObserver* next() const { return next_; }

  void on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) override;
  void on_wait_return(std::uint64_t ticks) override;
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override {
    if (next_ != nullptr) next_->on_tick(t, screen);
  }
  void on_end(std::uint64_t ticks, const gfx::Screen& screen) override;

 private:
  void drawing_begins(std::int64_t now_ns);
  void drawing_ends(std::int64_t now_ns);

  SceneTiming timing_;
  services::WaitObserver* next_;
  std::int64_t drawing_since_ns_ = 0;
  std::int64_t drawing_since_cpu_ns_ = 0;
  bool drawing_ = false;  // between a wait's return (or the first scene) and the next call
};

}  // namespace vortex::app
