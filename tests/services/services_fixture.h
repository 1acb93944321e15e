// Shared set-up for the runtime services: a runtime on the headless host with the Escape trap
// armed as start-up arms it, a small host whose tick counter starts anywhere, and an observer
// that records every wait.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/screen.h"
#include "platform/headless_host.h"
#include "services/clock.h"
#include "services/host.h"
#include "services/key_trap.h"
#include "services/runtime.h"

namespace vortex::services::testing {

// Flags bytes of the four Escape slots: no lock, Num Lock, Caps Lock, both.
inline constexpr std::uint8_t kEscapeSlotFlags[] = {0x00, 0x20, 0x40, 0x60};

// The three passes of start-up over slots 15 to 18: define, attach the handler, enable.
template <typename Handler>
void arm_escape_trap(KeyTrap& trap, Handler handler) {
  for (int i = 0; i < 4; ++i) trap.define_trap_key(15 + i, kEscapeSlotFlags[i], kEscapeScanCode);
  for (int slot = 15; slot <= 18; ++slot) trap.set_trap_handler(slot, handler);
  for (int slot = 15; slot <= 18; ++slot) trap.enable_trap_key(slot);
}

// A host whose counter starts at any tick; each idle advances it by one and is counted, as is
// each poll for keys.
class CountingHost : public Host {
 public:
  explicit CountingHost(std::uint64_t start = 0) : ticks(start) {}

  std::uint64_t tick_count() override { return ticks; }
  void idle(const gfx::Screen& screen) override {
    ++ticks;
    ++idles;
    last_shown = &screen;
  }
  void poll_keys() override { ++polls; }

  std::uint64_t ticks;
  std::uint64_t idles = 0;
  std::uint64_t polls = 0;
  const gfx::Screen* last_shown = nullptr;
};

struct WaitRecord {
  WaitKind kind;
  std::uint64_t ticks;
  bool operator==(const WaitRecord&) const = default;
};

class RecordingObserver : public WaitObserver {
 public:
  void on_wait(WaitKind kind, std::uint64_t ticks, const gfx::Screen&) override {
    waits.push_back({kind, ticks});
  }
  void on_end(std::uint64_t ticks, const gfx::Screen&) override { end_ticks.push_back(ticks); }
  void on_wait_return(std::uint64_t ticks) override { return_ticks.push_back(ticks); }

  std::vector<WaitRecord> waits;
  std::vector<std::uint64_t> end_ticks;
  std::vector<std::uint64_t> return_ticks;
};

// A run on the headless host whose Escape slots end the program, as after start-up.
class ArmedRuntimeTest : public ::testing::Test {
 protected:
  ArmedRuntimeTest() : runtime(host, screen) {
    arm_escape_trap(runtime.trap, [this] { runtime.end_program(); });
    runtime.pacing.set_observer(&observer);
  }

  // One keyboard byte as key detection receives it; true when trapped.
  bool press(std::uint8_t byte, std::uint8_t status) {
    return runtime.trap.detect_key(byte, status);
  }

  platform::HeadlessHost host;
  gfx::Screen screen;
  services::Runtime runtime;
  RecordingObserver observer;
};

}  // namespace vortex::services::testing
