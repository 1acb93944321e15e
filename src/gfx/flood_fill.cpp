#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "gfx/coordinates.h"
#include "gfx/plot.h"
#include "gfx/run_queue.h"
#include "gfx/shapes.h"

namespace vortex::gfx {

namespace {

constexpr int kUp = -1;
constexpr int kDown = 1;

struct PaintedRun {
  int left;
  int right;
  bool changed;            // some pixel did not have the paint colour before
  bool left_part_changed;  // ... among the pixels left of the parent's first column
};

class Fill {
 public:
  Fill(Screen& screen, std::uint8_t paint, std::uint8_t border, RunQueue& queue)
      : screen_(screen), paint_(paint), border_(border), queue_(queue) {}

  void run_from(int x, int y) {
    const PaintedRun start = paint_run(y, x, x);
    const auto length = start.right - start.left + 1;
    queue_.push(entry(y, start.left, length, kDown));
    process(entry(y, start.left, length, kUp));
    while (!queue_.empty()) process(queue_.pop());
  }

 private:
  static RunEntry entry(int row, int left, int length, int direction) {
    return {static_cast<std::int16_t>(row), static_cast<std::int16_t>(left),
            static_cast<std::int16_t>(length), static_cast<std::int8_t>(direction)};
  }

  bool is_border(int x, int y) const { return pixel_at(screen_, x, y) == border_; }

  // Paints the whole run of row y holding column x (not a border pixel).
  PaintedRun paint_run(int y, int x, int parent_left) {
    std::uint8_t* const row = &pixel_at(screen_, 0, y);
    PaintedRun run{x, kScreenWidth - 1, false, false};
    while (run.left > 0 && row[run.left - 1] != border_) --run.left;
    const int rest = kScreenWidth - 1 - x;
    if (const void* stop = std::memchr(row + x + 1, border_, static_cast<std::size_t>(rest))) {
      run.right = static_cast<int>(static_cast<const std::uint8_t*>(stop) - row) - 1;
    }
    const int split = std::clamp(parent_left, run.left, run.right + 1);
    run.left_part_changed = differs(row + run.left, row + split, paint_);
    run.changed = run.left_part_changed || differs(row + split, row + run.right + 1, paint_);
    std::memset(row + run.left, paint_, static_cast<std::size_t>(run.right - run.left + 1));
    return run;
  }

  // Whether some pixel from `from` up to `to` is not of the colour, eight at a time.
  static bool differs(const std::uint8_t* from, const std::uint8_t* to, std::uint8_t colour) {
    const std::uint64_t pattern = colour * 0x0101010101010101ull;
    std::uint64_t difference = 0;
    for (; to - from >= 8; from += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, from, sizeof eight);
      difference |= eight ^ pattern;
    }
    for (; from < to; ++from) difference |= *from ^ colour;
    return difference != 0;
  }

  // The first column from x to last whose pixel in row y is not a border, or last + 1.
  int next_open(int x, int last, int y) const {
    while (x <= last && is_border(x, y)) ++x;
    return x;
  }

  // Spreads the run into the next row in its direction, within the run's own columns.
  void process(const RunEntry& parent) {
    const int direction = parent.direction;
    const int y = parent.row + direction;
    if (y < 0 || y >= kScreenHeight) return;
    const int a = parent.left;
    const int last = a + parent.length - 1;
    int x = next_open(a, last, y);
    if (x > last) return;

    PaintedRun run = paint_run(y, x, a);
    if (run.left <= a - 2 && run.left_part_changed) {
      queue_.push(entry(y, run.left, a - run.left, -direction));
    }
    if (run.changed) queue_.push(entry(y, run.left, run.right - run.left + 1, direction));
    while ((x = next_open(run.right + 1, last, y)) <= last) {
      run = paint_run(y, x, a);
      if (run.changed) queue_.push(entry(y, run.left, run.right - run.left + 1, direction));
    }
    if (run.right >= last + 2) {
      queue_.push(entry(y, last + 2, run.right - last - 1, -direction));
    }
  }

  Screen& screen_;
  std::uint8_t paint_;
  std::uint8_t border_;
  RunQueue& queue_;
};

}  // namespace

void flood_fill_with_queue(Screen& screen, float x, float y, int paint, int border,
                           RunQueue& queue) {
  require_graphics_mode(screen);
  const auto ix = round_coordinate(x), iy = round_coordinate(y);
  if (!ix || !iy || !on_screen(*ix, *iy)) return;
  const std::uint8_t paint_colour = resolve_colour(paint, screen.text_colour);
  const std::uint8_t border_colour = resolve_colour(border, paint_colour);
  if (pixel_at(screen, *ix, *iy) == border_colour) return;
  Fill(screen, paint_colour, border_colour, queue).run_from(*ix, *iy);
}

// Pixel rule: every run reached from the start run through vertically neighbouring runs of
// non-border pixels is painted, except beyond a run (or left part) already all in the paint
// colour when it is found.
void flood_fill(Screen& screen, float x, float y, int paint, int border) {
  // One queue per thread, reused by every fill on it.
  thread_local std::array<RunEntry, kRunQueueCapacity> storage;
  RunQueue queue(storage);
  flood_fill_with_queue(screen, x, y, paint, border, queue);
}

}  // namespace vortex::gfx
