// The whole run on the virtual clock from the demo's core alone, its trace on the standard
// output line for line as `vortex --trace` prints it. It needs nothing but the C++ standard
// library, so that it builds for whatever machine a C++ compiler targets:
// scripts/check-architectures.sh builds it for other machines and compares their traces.
// The trace's CRC-32 is computed here, in place of zlib's (export/crc.cpp); the lines are the
// trace writer's own (export/trace.cpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>

#include "demo/run.h"
#include "export/crc.h"
#include "export/trace.h"
#include "platform/headless_host.h"

namespace vortex::exporting {
namespace {

// CRC-32 as zlib gives it: the reflected polynomial 0xEDB88320, from and to all ones.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace

std::uint32_t pixels_crc(const gfx::Screen& screen) {
  return crc32(screen.pixels.data(), screen.pixels.size());
}

std::uint32_t palette_crc(const gfx::Screen& screen) {
  return crc32(screen.palette.entries[0].data(), 256 * 3);
}

}  // namespace vortex::exporting

int main() {
  vortex::platform::HeadlessHost host;
  vortex::demo::Run run(host);
  vortex::exporting::TraceWriter trace(std::cout);
  run.observe(&trace);
  const vortex::demo::RunOutcome outcome = run.play({.before = [&trace] { trace.open(); }});
  run.observe(nullptr);
  if (outcome.exit_status() != 0) {
    std::cerr << "core_trace: " << outcome.line() << '\n';
    return outcome.exit_status();
  }
  trace.finish(host.tick_count(), run.screen);
  return 0;
}
