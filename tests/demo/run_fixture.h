// A whole run on the headless host, and the facts of start-up that several tests check.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "demo/run.h"
#include "platform/headless_host.h"

namespace vortex::demo::testing {

using Rgb = std::array<std::uint8_t, 3>;

// Entry i of the palette ramp: (floor(i/8), floor(i/4), floor(i/4)).
inline Rgb ramp_entry(int i) {
  return {static_cast<std::uint8_t>(i / 8), static_cast<std::uint8_t>(i / 4),
          static_cast<std::uint8_t>(i / 4)};
}

inline constexpr Rgb kDefaultGrey = {42, 42, 42};   // entry 7 of the mode-13h default palette
inline constexpr std::uint64_t kOpeningTicks = 73;  // first tick whose clock value is >= 4.0

class RunTest : public ::testing::Test {
 protected:
  RunTest() : run(std::make_unique<demo::Run>(host)) {}

  gfx::Screen& screen() { return run->screen; }
  Rgb entry(int i) { return screen().palette.entries[static_cast<std::size_t>(i)]; }

  bool screen_is(std::uint8_t colour) {
    for (std::uint8_t p : screen().pixels) {
      if (p != colour) return false;
    }
    return true;
  }

  platform::HeadlessHost host;
  std::unique_ptr<demo::Run> run;
};

}  // namespace vortex::demo::testing
