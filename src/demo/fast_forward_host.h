// A host for a run that starts at a later scene: the scenes before it run on a virtual clock,
// unseen, so that the chosen scene starts in exactly the state a whole run gives it; from then
// on the real host paces and shows the run.
#pragma once

#include <cstdint>

#include "services/host.h"

namespace vortex::demo {

class FastForwardHost : public services::Host {
 public:
  // The caller connects the inner host's keys to the run's trap as well, so that Escape
  // still ends the run while it fast-forwards.
  explicit FastForwardHost(services::Host& inner) : inner_(inner) {}

  std::uint64_t tick_count() override;
  void idle(const gfx::Screen& screen) override;
  void poll_keys() override { inner_.poll_keys(); }

  // Hands pacing and display to the inner host; the counter goes on from where it stands.
  void resume();
  bool fast_forwarding() const { return fast_forwarding_; }

 private:
  services::Host& inner_;
  bool fast_forwarding_ = true;
  std::uint64_t virtual_ticks_ = 0;
  std::uint64_t inner_at_resume_ = 0;
};

}  // namespace vortex::demo
