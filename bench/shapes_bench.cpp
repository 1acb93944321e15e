// Lines, ellipses and the tub fill on their scene-sized cases, each beside a plain loop that
// writes the same pixels (the same runs, for the fill).
#include <optional>
#include <vector>

#include "bench_support.h"
#include "gfx/shapes.h"

namespace vortex::bench {
namespace {

// The pixels that draw leaves on a black screen.
template <typename Draw>
std::vector<int> pixels_drawn(Draw draw) {
  GraphicsScreen blank, drawn;
  draw(drawn.screen);
  return changed_offsets(blank.screen, drawn.screen);
}

// The screen diagonal: a shallow line of 320 pixels.
void draw_diagonal(gfx::Screen& screen, int colour) {
  gfx::draw_line(screen, 0, 0, 319, 199, colour);
}

void draw_line_320(benchmark::State& state) {
  GraphicsScreen s;
  int colour = 0;
  for (auto _ : state) {
    draw_diagonal(s.screen, ++colour & 0xFF);
    keep(s.pixels());
  }
}
BENCHMARK(draw_line_320)->Name("draw_line");

void draw_line_reference(benchmark::State& state) {
  GraphicsScreen s;
  const std::vector<int> line = pixels_drawn([](gfx::Screen& screen) { draw_diagonal(screen, 1); });
  int colour = 0;
  for (auto _ : state) {
    write_offsets(s.pixels(), line, static_cast<std::uint8_t>(++colour));
    keep(s.pixels());
  }
  state.SetLabel(std::to_string(line.size()) + " byte stores");
}
BENCHMARK(draw_line_reference)->Name(reference_name("draw_line"));

// A circle of radius 100 in the default aspect, wholly on the screen.
void draw_circle(gfx::Screen& screen, int colour) {
  gfx::draw_ellipse(screen, 160, 100, 100, colour);
}

void draw_ellipse_100(benchmark::State& state) {
  GraphicsScreen s;
  int colour = 0;
  for (auto _ : state) {
    draw_circle(s.screen, ++colour & 0xFF);
    keep(s.pixels());
  }
}
BENCHMARK(draw_ellipse_100)->Name("draw_ellipse");

void draw_ellipse_reference(benchmark::State& state) {
  GraphicsScreen s;
  const std::vector<int> outline =
      pixels_drawn([](gfx::Screen& screen) { draw_circle(screen, 1); });
  int colour = 0;
  for (auto _ : state) {
    write_offsets(s.pixels(), outline, static_cast<std::uint8_t>(++colour));
    keep(s.pixels());
  }
  state.SetLabel(std::to_string(outline.size()) + " byte stores");
}
BENCHMARK(draw_ellipse_reference)->Name(reference_name("draw_ellipse"));

// The bath's tub: its outline in colour 120, filled from the centre in colour 50.
constexpr int kTubBorder = 120;
constexpr int kTubPaint = 50;

void draw_tub(gfx::Screen& screen) {
  gfx::draw_ellipse(screen, 155, 120, 60, kTubBorder, {std::nullopt, std::nullopt, 0.5f});
}

// Alternates the paint between 50 and 51 so that every fill repaints the whole interior.
void flood_fill_tub(benchmark::State& state) {
  GraphicsScreen s;
  draw_tub(s.screen);
  int paint = kTubPaint;
  for (auto _ : state) {
    gfx::flood_fill(s.screen, 155, 120, paint, kTubBorder);
    paint ^= 1;
    keep(s.pixels());
  }
}
BENCHMARK(flood_fill_tub)->Name("flood_fill");

void flood_fill_reference(benchmark::State& state) {
  GraphicsScreen s, filled;
  draw_tub(s.screen);
  draw_tub(filled.screen);
  gfx::flood_fill(filled.screen, 155, 120, kTubPaint, kTubBorder);
  const std::vector<RowRun> runs = row_runs(changed_offsets(s.screen, filled.screen));
  int paint = kTubPaint;
  for (auto _ : state) {
    for (const RowRun& run : runs) std::memset(s.pixels() + run.offset, paint, run.length);
    paint ^= 1;
    keep(s.pixels());
  }
  state.SetLabel("memset of " + std::to_string(runs.size()) + " row runs");
}
BENCHMARK(flood_fill_reference)->Name(reference_name("flood_fill"));

}  // namespace
}  // namespace vortex::bench
