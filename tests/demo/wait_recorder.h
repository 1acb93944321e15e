// Records every pacing wait of a run and lets a test look at the screen as each wait begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "gfx/screen.h"
#include "services/clock.h"

namespace vortex::demo::testing {

class WaitRecorder : public services::WaitObserver {
 public:
  // Called with the 0-based number of the wait, its kind and the screen as the wait begins.
  using Inspect = std::function<void(std::size_t, services::WaitKind, const gfx::Screen&)>;

  explicit WaitRecorder(services::Pacing& pacing, Inspect inspect = {})
      : pacing_(pacing), inspect_(std::move(inspect)) {
    pacing_.set_observer(this);
  }
  ~WaitRecorder() override { pacing_.set_observer(nullptr); }
  WaitRecorder(const WaitRecorder&) = delete;
  WaitRecorder& operator=(const WaitRecorder&) = delete;

  void on_wait(services::WaitKind kind, std::uint64_t, const gfx::Screen& screen) override {
    kinds.push_back(kind);
    if (inspect_) inspect_(kinds.size() - 1, kind, screen);
  }
  void on_end(std::uint64_t, const gfx::Screen& screen) override {
    ended = true;
    screen_at_end = screen;
  }

  std::size_t count(services::WaitKind kind) const {
    std::size_t n = 0;
    for (services::WaitKind k : kinds) n += k == kind ? 1 : 0;
    return n;
  }

  std::vector<services::WaitKind> kinds;
  bool ended = false;
  gfx::Screen screen_at_end;

 private:
  services::Pacing& pacing_;
  Inspect inspect_;
};

}  // namespace vortex::demo::testing
