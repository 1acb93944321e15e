// A stretch of the run as an export holds it: from the picture on display during tick start
// to tick end, its first frame at time 0 and its last ending at end - start.
#pragma once

#include <cstdint>
#include <memory>

#include "export/export.h"

namespace vortex::exporting {

struct TickSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // after start
  bool operator==(const TickSpan&) const = default;
};

// Feeds an export the stretch alone, its ticks counted from the stretch's start: what the
// export is told as the counter reaches start + t it is told as the counter reaches t, up to
// end, and the run ends for it at end.
class SpanExport final : public Export {
 public:
  SpanExport(std::unique_ptr<Export> inner, TickSpan span)
      : inner_(std::move(inner)), span_(span) {}

  void open() override { inner_->open(); }
  void on_tick(std::uint64_t t, const gfx::Screen& screen) override {
    if (t > span_.start && t <= span_.end) inner_->on_tick(t - span_.start, screen);
  }
  void finish(std::uint64_t end_tick, const gfx::Screen& screen) override {
    const std::uint64_t end = end_tick < span_.end ? end_tick : span_.end;
    inner_->finish(end > span_.start ? end - span_.start : 0, screen);
  }
  void commit() override { inner_->commit(); }

 private:
  std::unique_ptr<Export> inner_;
  TickSpan span_;
};

}  // namespace vortex::exporting
