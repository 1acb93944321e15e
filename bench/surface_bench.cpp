// The screen operations on their scene-sized cases, each beside the plain memory writes of
// the same bytes: clearing, a full-screen box and the thousand points of a torus frame.
#include <array>
#include <cmath>
#include <cstring>

#include "bench_support.h"
#include "gfx/screen.h"

namespace vortex::bench {
namespace {

constexpr int kPoints = 1024;  // the torus plots 1024 points a frame

void clear_screen(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    gfx::clear_screen(s.screen);
    keep(s.pixels());
  }
}
BENCHMARK(clear_screen);

void clear_screen_reference(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    std::memset(s.pixels(), 0, gfx::kPixelCount);
    keep(s.pixels());
  }
  state.SetLabel("memset 64000 B");
}
BENCHMARK(clear_screen_reference)->Name(reference_name("clear_screen"));

void fill_box_full_screen(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    gfx::fill_box(s.screen, 0, 0, 320, 200, 7);  // the opening's grey fill
    keep(s.pixels());
  }
}
BENCHMARK(fill_box_full_screen)->Name("fill_box");

void fill_box_reference(benchmark::State& state) {
  GraphicsScreen s;
  for (auto _ : state) {
    std::memset(s.pixels(), 7, gfx::kPixelCount);
    keep(s.pixels());
  }
  state.SetLabel("memset 64000 B");
}
BENCHMARK(fill_box_reference)->Name(reference_name("fill_box"));

// Points scattered over the screen with fractional coordinates, as a torus frame plots them.
struct TorusLikePoints {
  std::array<float, kPoints> x;
  std::array<float, kPoints> y;
  std::array<int, kPoints> offset;  // where each one lands
  TorusLikePoints() {
    for (int i = 0; i < kPoints; ++i) {
      const double angle = i * 0.0137 * 6.283185307179586;
      x[i] = static_cast<float>(160.0 + (40.0 + i % 97) * std::cos(angle) + 0.25 * (i % 4));
      y[i] = static_cast<float>(100.0 + (25.0 + i % 61) * std::sin(angle) - 0.5 * (i % 2));
      offset[i] = static_cast<int>(std::nearbyint(y[i])) * gfx::kScreenWidth +
                  static_cast<int>(std::nearbyint(x[i]));
    }
  }
};

void set_pixel_1024(benchmark::State& state) {
  GraphicsScreen s;
  const TorusLikePoints points;
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) gfx::set_pixel(s.screen, points.x[i], points.y[i], i);
    keep(s.pixels());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(set_pixel_1024)->Name("set_pixel");

void set_pixel_reference(benchmark::State& state) {
  GraphicsScreen s;
  const TorusLikePoints points;
  for (auto _ : state) {
    std::uint8_t* pixels = s.pixels();
    for (int i = 0; i < kPoints; ++i) pixels[points.offset[i]] = static_cast<std::uint8_t>(i);
    keep(pixels);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel("1024 byte stores");
}
BENCHMARK(set_pixel_reference)->Name(reference_name("set_pixel"));

}  // namespace
}  // namespace vortex::bench
