// The window host's enlargement on the CPU into the default 960x720 picture, beside a copy of
// the picture's bytes.
#ifdef VORTEX_HAVE_WINDOW
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "gfx/picture_scaler.h"

namespace vortex::bench {
namespace {

constexpr gfx::Size kPicture{960, 720};  // scale 3, pixels 1.2 times as tall as wide

void scale_picture(benchmark::State& state) {
  std::vector<std::uint32_t> screen(gfx::kPixelCount), out(kPicture.width * kPicture.height);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = 0xFF000000u | (i * 2654435761u);
  gfx::PictureScaler scaler;
  scaler.resize(kPicture, 3, 3);
  for (auto _ : state) {
    scaler.scale(screen.data(), out.data(), kPicture.width);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(scale_picture)->Name("picture_scaler");

void scale_picture_reference(benchmark::State& state) {
  std::vector<std::uint32_t> in(kPicture.width * kPicture.height), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), out.size() * sizeof out[0]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("memcpy 960 x 720 x 4 B");
}
BENCHMARK(scale_picture_reference)->Name(reference_name("picture_scaler"));

}  // namespace
}  // namespace vortex::bench
#endif
