// Throughput of the line, ellipse and fill operations that the face, sweeps and bath draw.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <random>

#include "gfx/screen.h"
#include "gfx/shapes.h"

namespace vortex::gfx {
namespace {

struct GraphicsScreen {
  Screen screen;
  GraphicsScreen() { enter_graphics_mode(screen); }
};

// Random lines whose ends may lie a little off the screen, as the sweeps draw them.
void BM_DrawLineRandom(benchmark::State& state) {
  GraphicsScreen s;
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> x(-20.0f, 340.0f), y(-20.0f, 220.0f);
  std::array<std::array<float, 4>, 1024> ends;
  for (auto& e : ends) e = {x(generator), y(generator), x(generator), y(generator)};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& e = ends[i++ % ends.size()];
    draw_line(s.screen, e[0], e[1], e[2], e[3], static_cast<int>(i));
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_DrawLineRandom);

// A sweep ellipse centred on the screen edge, half of it off the screen.
void BM_DrawEllipseOnEdge(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    draw_ellipse(s.screen, 160, 0, 150, 0);
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_DrawEllipseOnEdge);

void BM_DrawMouthArc(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    draw_ellipse(s.screen, 160, 100, 73, 160, {3.1415927f, 0.0f, 1.01f});
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_DrawMouthArc);

// The bath's tub interior, alternating two paint colours so every fill repaints it.
void BM_FloodFillTub(benchmark::State& state) {
  GraphicsScreen s;
  draw_ellipse(s.screen, 155, 120, 60, 120, {std::nullopt, std::nullopt, 0.5f});
  int paint = 50;
  for (auto _ : state) {
    flood_fill(s.screen, 155, 120, paint, 120);
    paint ^= 1;
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_FloodFillTub);

}  // namespace
}  // namespace vortex::gfx
