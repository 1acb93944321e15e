// The window's picture at 1920x1440 (full screen on a 1440-line display) made on the CPU: the
// sharp enlargement and the monitor's look, from a scene's screen.
#include <vector>

#include "bench_support.h"
#include "gfx/crt_look.h"
#include "gfx/display_colour.h"
#include "gfx/picture_scaler.h"

namespace vortex::bench {
namespace {

constexpr gfx::Size kPicture{1920, 1440};

// A screen of every ramp colour in bands and noise, as the scenes show them.
gfx::Screen busy_screen() {
  GraphicsScreen s;
  for (int i = 0; i < 256; ++i) {
    s.screen.palette.entries[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i / 8),
                                                             static_cast<std::uint8_t>(i / 4),
                                                             static_cast<std::uint8_t>(i / 4)};
  }
  for (std::size_t i = 0; i < s.screen.pixels.size(); ++i) {
    s.screen.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  }
  return s.screen;
}

void sharp_picture(benchmark::State& state) {
  const gfx::Screen screen = busy_screen();
  const auto colours = gfx::display_argb(screen.palette.entries);
  std::vector<std::uint32_t> argb(gfx::kPixelCount), out(kPicture.width * kPicture.height);
  gfx::PictureScaler scaler;
  scaler.resize(kPicture, 6, 7);
  for (auto _ : state) {
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = colours[screen.pixels[i]];
    scaler.scale(argb.data(), out.data(), kPicture.width);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("sharp 1920 x 1440");
}
BENCHMARK(sharp_picture)->Name("reference/crt_look");

void crt_picture(benchmark::State& state) {
  const gfx::Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const gfx::Screen screen = busy_screen();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) * size.height);
  gfx::CrtLook look;
  look.resize(size);
  for (auto _ : state) {
    look.render(screen, out.data(), size.width);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(crt_picture)->Name("crt_look")->Args({1920, 1440});
// Without the aperture pattern, at a width that is no whole multiple, and at 4K.
BENCHMARK(crt_picture)
    ->Name("crt_look/other")
    ->Args({1600, 1200})
    ->Args({1440, 1080})
    ->Args({2880, 2160});

void crt_prepare(benchmark::State& state) {
  gfx::CrtLook look;
  for (auto _ : state) {
    look.resize(kPicture);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(crt_prepare)->Name("crt_look/resize");

}  // namespace
}  // namespace vortex::bench
