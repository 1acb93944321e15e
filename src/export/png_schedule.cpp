/*
 * Writes scheduled pictures in tick order through one cursor, next_, which both the tick calls and
 * the end of the run advance, so none is written twice.
 */
#include "export/png_schedule.h"

#include <algorithm>

#include "export/output_file.h"
#include "export/png_writer.h"
#include "services/ticks.h"

namespace vortex::exporting {

PngSchedule::PngSchedule(std::vector<ScheduledPng> pictures) : pictures_(std::move(pictures)) {
  // on_tick stops at the first picture not yet due, so an unsorted list would delay later entries;
  // equal ticks keep the caller's order.
  std::stable_sort(pictures_.begin(), pictures_.end(),
                   [](const ScheduledPng& a, const ScheduledPng& b) { return a.tick < b.tick; });
}

void PngSchedule::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  check();
  // Loops because several pictures can fall due in one call.
  while (next_ < pictures_.size() && services::tick_shown(pictures_[next_].tick, t))
    write_next(screen);
}

void PngSchedule::finish(std::uint64_t /*end_tick*/, const gfx::Screen& screen) {
  check();
  while (next_ < pictures_.size()) write_next(screen);
}

void PngSchedule::write_next(const gfx::Screen& screen) {
  const ScheduledPng& picture = pictures_[next_];
  std::string error;
  OutputFile file;
  const bool opened =
      picture.held ? file.open(picture.held, &error) : file.open(picture.file, &error);
  if (!opened || !write_png(file, screen, 1, 1, true, &error)) {
    fail(error);
    check();
  }
  ++next_;
}

}  // namespace vortex::exporting
