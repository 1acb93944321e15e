// What a flood fill may change, from its rules: only pixels of the region around the start
// (4-connected pixels not of the border colour, found on the picture before the fill), and only
// to the paint colour; a region holding no pixel of the paint colour is filled completely.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "drawing_call.h"
#include "drawing_rules.h"
#include "gfx/screen.h"

namespace vortex::fuzz {

// Marks the region of the start pixel; true when it holds a pixel of the paint colour.
inline bool mark_region(const gfx::Screen& before, int start, std::uint8_t border,
                        std::uint8_t paint, std::vector<std::uint8_t>& region) {
  region.assign(gfx::kPixelCount, 0);
  static std::vector<int> pending;
  pending.assign(1, start);
  region[static_cast<std::size_t>(start)] = 1;
  bool holds_paint = false;
  while (!pending.empty()) {
    const int at = pending.back();
    pending.pop_back();
    holds_paint |= before.pixels[static_cast<std::size_t>(at)] == paint;
    const int x = at % gfx::kScreenWidth, y = at / gfx::kScreenWidth;
    const std::array<std::pair<int, int>, 4> neighbours = {
        {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}};
    for (const auto& [nx, ny] : neighbours) {
      if (nx < 0 || nx >= gfx::kScreenWidth || ny < 0 || ny >= gfx::kScreenHeight) continue;
      const int n = ny * gfx::kScreenWidth + nx;
      if (region[static_cast<std::size_t>(n)] ||
          before.pixels[static_cast<std::size_t>(n)] == border) {
        continue;
      }
      region[static_cast<std::size_t>(n)] = 1;
      pending.push_back(n);
    }
  }
  return holds_paint;
}

// Checks the pixels a fill left; `finished` when it ran to its end (not stopped by error 7).
template <typename Fail>
void check_fill(const Call& call, const gfx::Screen& before, const gfx::Screen& after,
                bool finished, Fail fail) {
  const std::uint8_t paint = resolved_colour(call.colour, before.text_colour);
  const std::uint8_t border = call.border == -1 ? paint : static_cast<std::uint8_t>(call.border);
  const std::optional<int> start = offset_of(call.x1, call.y1);
  if (!start || before.pixels[static_cast<std::size_t>(*start)] == border) {
    if (after.pixels != before.pixels) fail("a fill from off the screen or a border drew");
    return;
  }
  static std::vector<std::uint8_t> region;
  const bool holds_paint = mark_region(before, *start, border, paint, region);
  for (std::size_t i = 0; i < gfx::kPixelCount; ++i) {
    if (after.pixels[i] != before.pixels[i] && (!region[i] || after.pixels[i] != paint)) {
      fail("the fill changed a pixel outside its region or not to the paint colour");
    }
    if (finished && !holds_paint && region[i] && after.pixels[i] != paint) {
      fail("a region without the paint colour was not filled completely");
    }
  }
  if (finished && after.pixels[static_cast<std::size_t>(*start)] != paint) {
    fail("the start pixel was not painted");
  }
}

}  // namespace vortex::fuzz
