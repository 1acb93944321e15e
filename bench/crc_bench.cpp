// The trace's CRC of a screen's pixels beside zlib's crc32 of the same bytes and a memcpy of
// them.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "bench_support.h"
#include "export/crc.h"

namespace vortex::bench {
namespace {

// Filled once, on the first call, and then shared by reference, so the three benchmarks read the
// same bytes as long as none writes to it.
GraphicsScreen& noisy_screen() {
  static GraphicsScreen s = [] {
    GraphicsScreen g;
    for (std::size_t i = 0; i < gfx::kPixelCount; ++i) {
      // The product is taken before the shift and the cast keeps bits 24 to 31: i = 1 gives 0x9E,
      // i = 2 gives 0x13C, cut to 0x3C.
      g.pixels()[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    }
    return g;
  }();
  return s;
}

void pixels_crc(benchmark::State& state) {
  const gfx::Screen& screen = noisy_screen().screen;
  for (auto _ : state) benchmark::DoNotOptimize(exporting::pixels_crc(screen));
}
BENCHMARK(pixels_crc)->Name("pixels_crc");

void pixels_crc_zlib(benchmark::State& state) {
  const gfx::Screen& screen = noisy_screen().screen;
  for (auto _ : state) {
    // Starting from 0 each time makes every iteration a complete checksum, not a continuation of
    // the last.
    benchmark::DoNotOptimize(crc32(0L, screen.pixels.data(), gfx::kPixelCount));
  }
  state.SetLabel("zlib crc32 of 64000 B");
}
BENCHMARK(pixels_crc_zlib)->Name("pixels_crc_zlib");

void pixels_crc_reference(benchmark::State& state) {
  const gfx::Screen& screen = noisy_screen().screen;
  // Allocated before the loop, so the timing covers the copy alone.
  std::vector<std::uint8_t> out(gfx::kPixelCount);
  for (auto _ : state) {
    std::memcpy(out.data(), screen.pixels.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("memcpy 64000 B");
}
BENCHMARK(pixels_crc_reference)->Name(reference_name("pixels_crc"));

}  // namespace
}  // namespace vortex::bench
