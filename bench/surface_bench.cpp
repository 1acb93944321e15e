// Throughput of the pixel, box and text operations that the scenes call every frame.
#include <benchmark/benchmark.h>

#include "gfx/screen.h"
#include "gfx/text.h"

namespace vortex::gfx {
namespace {

struct GraphicsScreen {
  Screen screen;
  GraphicsScreen() { enter_graphics_mode(screen); }
};

// A thousand points per frame, as the spiral and torus plot them.
void BM_SetPixel1000(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      set_pixel(s.screen, static_cast<float>(i % 331) - 5.5f, static_cast<float>(i % 211), i);
    }
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SetPixel1000);

void BM_FillBoxWholeScreen(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    fill_box(s.screen, 0, 0, 319, 199, 7);
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_FillBoxWholeScreen);

void BM_DrawBox(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    draw_box(s.screen, -10, 20, 300, 250, 7);
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_DrawBox);

void BM_ClearScreen(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    clear_screen(s.screen);
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_ClearScreen);

// One poem line reprinted in a new colour.
void BM_PrintLine(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    locate(s.screen, 3, 2);
    print_text(s.screen, "THE WORDS FADE IN AND OUT ONE BY ONE", true);
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_PrintLine);

}  // namespace
}  // namespace vortex::gfx
