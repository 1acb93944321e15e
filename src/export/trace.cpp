/*
 * Formats the tab-separated trace lines and streams them out. TraceWriter computes the pixel and
 * palette CRCs at each wait and once more at the end, passes them to the line builders, and tests
 * the stream after each of those lines so that a failed write is noticed at that wait.
 */
#include "export/trace.h"

#include <cstdio>
#include <ostream>

#include "export/crc.h"

namespace vortex::exporting {

namespace {

std::string hex8(std::uint32_t value) {
  // Eight hex digits and the terminator.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string_view wait_kind_name(services::WaitKind kind) {
  switch (kind) {
    case services::WaitKind::hold:
      return "hold";
    case services::WaitKind::tick:
      return "tick";
    case services::WaitKind::tick_if:
      return "tick_if";
  }
  return "?";
}

std::string trace_wait_line(std::uint64_t n, services::WaitKind kind, std::uint64_t ticks,
                            std::uint32_t pixels_crc, std::uint32_t palette_crc) {
  std::string line = std::to_string(n);
  line += '\t';
  line += wait_kind_name(kind);
  line += '\t';
  line += std::to_string(ticks);
  line += '\t';
  line += hex8(pixels_crc);
  line += '\t';
  line += hex8(palette_crc);
  return line;
}

std::string trace_end_line(std::uint64_t ticks, std::uint32_t pixels_crc,
                           std::uint32_t palette_crc) {
  return "end\t" + std::to_string(ticks) + '\t' + hex8(pixels_crc) + '\t' + hex8(palette_crc);
}

void TraceWriter::open() {
  out_ << kTraceHeader << '\n';
}

void TraceWriter::on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) {
  // Incremented before use, so the first wait is numbered 1.
  out_ << trace_wait_line(++waits_, kind, ticks, pixels_crc(screen), palette_crc(screen)) << '\n';
  check_stream();
}

void TraceWriter::finish(std::uint64_t ticks, const gfx::Screen& screen) {
  out_ << trace_end_line(ticks, pixels_crc(screen), palette_crc(screen)) << '\n';
  // Buffered text may fail only when it is pushed out, so the flush has to come before the stream
  // is tested.
  out_.flush();
  check_stream();
}

void TraceWriter::check_stream() {
  if (!out_) fail("cannot write the standard output");
  check();
}

}  // namespace vortex::exporting
