// Records every pacing wait of a scene with the screen as it stands when the wait is called,
// so that tests can look at the picture after each pass.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "demo/demo.h"
#include "gfx/screen.h"
#include "services/clock.h"

namespace vortex::demo::testing {

using Picture = std::array<std::uint8_t, gfx::kPixelCount>;

inline int pixel_of(const Picture& picture, int x, int y) {
  return picture[static_cast<std::size_t>(y) * gfx::kScreenWidth + x];
}

struct WaitRecord {
  services::WaitKind kind;
  std::uint64_t ticks;  // at the call
  float frame_counter;
  Picture picture;
};

class WaitRecorder : public services::WaitObserver {
 public:
  explicit WaitRecorder(Demo& demo) : demo_(demo) { demo_.rt.pacing.set_observer(this); }
  ~WaitRecorder() override { demo_.rt.pacing.set_observer(nullptr); }

  void on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) override {
    waits.push_back({kind, ticks, demo_.state.frame_counter, screen.pixels});
  }
  void on_end(std::uint64_t, const gfx::Screen&) override {}

  std::vector<WaitRecord> waits;

 private:
  Demo& demo_;
};

}  // namespace vortex::demo::testing
