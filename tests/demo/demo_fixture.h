// A demo on the headless host, set up as start-up leaves it (graphics mode, pi, palette ramp,
// clear screen, generator seeded with 150) without the opening hold, so that a scene can be
// run on its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "demo/demo.h"
#include "demo/run.h"
#include "demo/scenes.h"
#include "platform/headless_host.h"
#include "services/runtime.h"

namespace vortex::demo::testing {

class DemoTest : public ::testing::Test {
 protected:
  DemoTest()
      : run(std::make_unique<demo::Run>(host)),
        screen(run->screen),
        runtime(run->runtime),
        d(run->demo) {
    runtime.random.seed_random(150.0);
    gfx::enter_graphics_mode(screen);
    d.state.pi = 3.1415927f;
    gfx::palette_set_write_index(screen, 0);
    for (int i = 0; i < 256; ++i) {
      gfx::palette_write_component(screen, i / 8);
      gfx::palette_write_component(screen, i / 4);
      gfx::palette_write_component(screen, i / 4);
    }
    gfx::clear_screen(screen);
  }

  // Wait calls made by f, e.g. the passes of a loop that waits once per pass.
  template <typename F>
  std::uint64_t waits_during(F&& f) {
    const std::uint64_t before = runtime.pacing.wait_calls();
    f();
    return runtime.pacing.wait_calls() - before;
  }

  // Draws n values, as the scenes before the one under test would have.
  void draw_random(int n) {
    for (int i = 0; i < n; ++i) runtime.random.random_unit();
  }

  int pixel(int x, int y) const { return screen.pixels[static_cast<std::size_t>(y) * 320 + x]; }

  platform::HeadlessHost host;
  std::unique_ptr<demo::Run> run;
  gfx::Screen& screen;
  services::Runtime& runtime;
  Demo& d;
};

}  // namespace vortex::demo::testing
