// PNG pictures of the screen at chosen ticks of the virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/output_file.h"
#include "gfx/screen.h"

namespace vortex::exporting {

struct ScheduledPng {
  std::uint64_t tick = 0;
  std::string file;
  HeldTargetPtr held = nullptr;  // file's target as the check before the run found it, if held
};

// Writes each picture once, 320x200 with the 5:6 pixel shape recorded: the picture on display
// during its tick, as the screen stands when the counter first leaves it (services::tick_shown),
// or the last picture at the end of the run if that comes first. A picture is complete once
// written: a run that fails later leaves it in place.
class PngSchedule final : public Export {
 public:
  explicit PngSchedule(std::vector<ScheduledPng> pictures);

  // The counter has reached t.
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override;
  // The run has ended: writes every picture not yet written.
  void finish(std::uint64_t end_tick, const gfx::Screen& screen) override;

  std::size_t written() const { return next_; }

 private:
  void write_next(const gfx::Screen& screen);

  std::vector<ScheduledPng> pictures_;  // in order of tick
  std::size_t next_ = 0;
};

}  // namespace vortex::exporting
