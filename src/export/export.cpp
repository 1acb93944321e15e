/*
 * Passes each step of a run to the exports in the order they were added; an exception from one
 * ends the loop, so those after it miss that step.
 */
#include "export/export.h"

#include "services/output_error.h"
#include "services/stop_request.h"

namespace vortex::exporting {

void Export::check() const {
  // Nothing clears error_, so each later check throws the same first line again.
  if (!ok()) throw services::OutputError(error_);
}

void ExportSet::open() {
  for (const auto& e : exports_) e->open();
}

void ExportSet::on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) {
  for (const auto& e : exports_) e->on_wait(kind, ticks, screen);
}

void ExportSet::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  for (const auto& e : exports_) e->on_tick(t, screen);
}

void ExportSet::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  services::throw_if_stop_requested();
  for (const auto& e : exports_) e->finish(end_tick, screen);
}

void ExportSet::commit() {
  for (const auto& e : exports_) e->commit();
}

}  // namespace vortex::exporting
