// Watches the pacing waits of a scene: at every wait call it notes the kind of wait, the tick
// count and the frame counter, and at chosen wait numbers (1 = the first call) it keeps a copy of
// the screen's pixels as they stand when the wait begins.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/demo_state.h"
#include "gfx/font8x8.h"
#include "gfx/screen.h"
#include "services/clock.h"

namespace vortex::demo::testing {

using Pixels = std::array<std::uint8_t, gfx::kPixelCount>;

class WaitSnapshots : public services::WaitObserver {
 public:
  explicit WaitSnapshots(const DemoState& state, std::set<std::uint64_t> keep = {})
      : state_(state), keep_(std::move(keep)) {}

  void on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) override {
    kind_at_wait.push_back(kind);
    ticks_at_wait.push_back(ticks);
    frame_counter_at_wait.push_back(state_.frame_counter);
    const std::uint64_t number = ticks_at_wait.size();
    if (keep_.count(number) != 0) screens[number] = screen.pixels;
  }
  void on_end(std::uint64_t, const gfx::Screen&) override {}

  std::vector<services::WaitKind> kind_at_wait;  // index 0 is the first wait
  std::vector<std::uint64_t> ticks_at_wait;
  std::vector<float> frame_counter_at_wait;
  std::map<std::uint64_t, Pixels> screens;  // by wait number

 private:
  const DemoState& state_;
  std::set<std::uint64_t> keep_;
};

inline int pixel_of(const Pixels& pixels, int x, int y) {
  return pixels[static_cast<std::size_t>(y) * gfx::kScreenWidth + x];
}

// Every pixel of the cells from (row, column) on shows the text's glyphs in colour on 0.
inline ::testing::AssertionResult shows_text(const Pixels& pixels, int row, int column,
                                             std::string_view text, int colour) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto& glyph = gfx::kFont8x8[static_cast<unsigned char>(text[k])];
    const int left = 8 * (column - 1 + static_cast<int>(k));
    const int top = 8 * (row - 1);
    for (int gy = 0; gy < 8; ++gy) {
      for (int gx = 0; gx < 8; ++gx) {
        const bool set = (glyph[gy] & (0x80 >> gx)) != 0;
        const int expected = set ? colour : 0;
        const int actual = pixel_of(pixels, left + gx, top + gy);
        if (actual != expected) {
          return ::testing::AssertionFailure()
                 << "\"" << text << "\" at row " << row << " column " << column << ": pixel ("
                 << left + gx << ", " << top + gy << ") is " << actual << ", expected " << expected;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vortex::demo::testing
