// A headless host that does something from outside the demo when its counter reaches a tick:
// a signal arriving, a faulty drawing call.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/headless_host.h"

namespace vortex::app::testing {

class HookedHost : public platform::HeadlessHost {
 public:
  void idle(const gfx::Screen& screen) override {
    HeadlessHost::idle(screen);
    if (hook && tick_count() == hook_at) hook();
  }
  std::uint64_t hook_at = 0;
  std::function<void()> hook;
};

}  // namespace vortex::app::testing
