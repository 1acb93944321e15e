// A 13-character print beside the copy of its cells' bytes from a picture of them.
#include <array>
#include <string_view>

#include "bench_support.h"
#include "gfx/text.h"

namespace vortex::bench {
namespace {

constexpr std::string_view kText = "DREAMS FADE !";  // 13 cells
constexpr int kRow = 12, kColumn = 5;
static_assert(kText.size() == 13);

void print_13(gfx::Screen& screen) {
  gfx::locate(screen, kRow, kColumn);
  gfx::print_text(screen, kText, false);
}

void print_text_13(benchmark::State& state) {
  GraphicsScreen s;
  int colour = 0;
  for (auto _ : state) {
    s.screen.text_colour = static_cast<std::uint8_t>(++colour);
    print_13(s.screen);
    keep(s.pixels());
  }
}
BENCHMARK(print_text_13)->Name("print_text");

// The eight pixel rows of the 13 cells copied from a screen that already shows them.
void print_text_reference(benchmark::State& state) {
  GraphicsScreen s, printed;
  print_13(printed.screen);
  constexpr int kWidth = static_cast<int>(kText.size()) * 8;
  const int origin = (kRow - 1) * 8 * gfx::kScreenWidth + (kColumn - 1) * 8;
  for (auto _ : state) {
    for (int y = 0; y < 8; ++y) {
      const int offset = origin + y * gfx::kScreenWidth;
      std::memcpy(s.pixels() + offset, printed.pixels() + offset, kWidth);
    }
    keep(s.pixels());
  }
  state.SetLabel("memcpy 8 x 104 B");
}
BENCHMARK(print_text_reference)->Name(reference_name("print_text"));

}  // namespace
}  // namespace vortex::bench
