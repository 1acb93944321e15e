// The virtual clock: a tick counter that advances by exactly one tick each time a wait finds
// its end condition false. Drawing takes no virtual time, so a run on it is instantaneous and
// the same every time. The headless host, the page on its virtual clock, the recording of the
// whole run and the unseen fast-forward of a seek all count their ticks with it.
#pragma once

#include <cstdint>

#include "services/host.h"

namespace vortex::services {

class VirtualClock : public Host {
 public:
  std::uint64_t tick_count() override { return ticks_; }
  std::uint64_t ticks() const { return ticks_; }
  void idle(const gfx::Screen& /*screen*/) override { ++ticks_; }
  // The counter reads t from now on.
  void set_ticks(std::uint64_t t) { ticks_ = t; }

 private:
  std::uint64_t ticks_ = 0;
};

}  // namespace vortex::services
