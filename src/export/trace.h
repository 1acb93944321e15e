// The frame trace: one line per pacing wait with the tick and the CRC-32 of the screen's
// pixels and palette, and one line at the end of the program.
//
//   <n>\t<kind>\t<t>\t<pixels_crc>\t<palette_crc>    n from 1; kind hold, tick or tick_if
//   end\t<t>\t<pixels_crc>\t<palette_crc>
//
// t is the tick counter when the wait is called; CRCs are 8 lowercase hex digits. Lines
// starting with '#' are comments.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "export/export.h"
#include "gfx/screen.h"
#include "services/clock.h"

namespace vortex::exporting {

inline constexpr std::string_view kTraceHeader = "# n\tkind\tt\tpixels_crc\tpalette_crc";

std::string_view wait_kind_name(services::WaitKind kind);

std::string trace_wait_line(std::uint64_t n, services::WaitKind kind, std::uint64_t ticks,
                            std::uint32_t pixels_crc, std::uint32_t palette_crc);
std::string trace_end_line(std::uint64_t ticks, std::uint32_t pixels_crc,
                           std::uint32_t palette_crc);

// Writes the trace of a run to out: the header comment when opened, a line per wait, the end
// line when finished. A stream that fails (the standard output on a full disk) ends the run at
// the next wait, before any export is put in place.
class TraceWriter final : public Export {
 public:
  explicit TraceWriter(std::ostream& out) : out_(out) {}

  void open() override;
  void on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) override;
  void finish(std::uint64_t ticks, const gfx::Screen& screen) override;

 private:
  void check_stream();

  std::ostream& out_;
  std::uint64_t waits_ = 0;
};

}  // namespace vortex::exporting
