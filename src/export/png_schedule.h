// PNG pictures of the screen at chosen ticks of the virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/screen.h"

namespace vortex::exporting {

struct ScheduledPng {
  std::uint64_t tick = 0;
  std::string file;
};

// True when a picture for tick `wanted` is due as the counter reaches t. Drawing takes no
// virtual time, so tick 0 shows what tick 1 shows: the screen when time first passes.
constexpr bool png_due(std::uint64_t wanted, std::uint64_t t) {
  return t >= (wanted == 0 ? 1 : wanted);
}

// Writes each picture once, 320x200 with the 5:6 pixel shape recorded, as the screen stands
// when the tick counter first reaches its tick, or at the end of the run if that comes
// first. Throws services::OutputError when a file cannot be written.
class PngSchedule {
 public:
  explicit PngSchedule(std::vector<ScheduledPng> pictures);

  // The counter has reached t.
  void on_tick(std::uint64_t t, const gfx::Screen& screen);
  // The run has ended: writes every picture not yet written.
  void finish(const gfx::Screen& screen);

  std::size_t written() const { return next_; }

 private:
  void write_next(const gfx::Screen& screen);

  std::vector<ScheduledPng> pictures_;  // in order of tick
  std::size_t next_ = 0;
};

// Writes the screen as a 320x200 PNG with the 5:6 pixel shape; throws services::OutputError.
void write_screen_png(const std::string& file, const gfx::Screen& screen);

}  // namespace vortex::exporting
