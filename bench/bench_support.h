// What the benchmarks share: a screen in graphics mode, the pixels an operation changed, and
// the plain writes of those same pixels that serve as each operation's physical reference.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "gfx/screen.h"

namespace vortex::bench {

struct GraphicsScreen {
  gfx::Screen screen;
  GraphicsScreen() { gfx::enter_graphics_mode(screen); }
  std::uint8_t* pixels() { return screen.pixels.data(); }
};

// The byte offsets whose colour differs between two screens, in increasing order.
inline std::vector<int> changed_offsets(const gfx::Screen& before, const gfx::Screen& after) {
  std::vector<int> offsets;
  for (int i = 0; i < gfx::kPixelCount; ++i) {
    if (before.pixels[i] != after.pixels[i]) offsets.push_back(i);
  }
  return offsets;
}

// A horizontal stretch of one row, as a fill leaves it.
struct RowRun {
  int offset;
  int length;
};

// The changed offsets grouped into maximal runs of neighbouring columns of one row.
inline std::vector<RowRun> row_runs(std::span<const int> offsets) {
  std::vector<RowRun> runs;
  for (const int offset : offsets) {
    const bool extends = !runs.empty() && runs.back().offset + runs.back().length == offset &&
                         offset % gfx::kScreenWidth != 0;
    if (extends) {
      ++runs.back().length;
    } else {
      runs.push_back({offset, 1});
    }
  }
  return runs;
}

// The reference of an operation that writes scattered pixels: one store per pixel.
inline void write_offsets(std::uint8_t* pixels, std::span<const int> offsets, std::uint8_t colour) {
  for (const int offset : offsets) pixels[offset] = colour;
}

// Names a reference so that the table script pairs it with its operation.
inline std::string reference_name(const std::string& operation) {
  return "reference/" + operation;
}

// Keeps the writes of one iteration from being dropped or merged with the next.
inline void keep(std::uint8_t* pixels) {
  benchmark::DoNotOptimize(pixels);
  benchmark::ClobberMemory();
}

}  // namespace vortex::bench
