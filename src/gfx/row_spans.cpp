/*
 * Compares two pictures of palette indices row by row and gathers the differing rows into ordered
 * spans, or merges one more span into such a list. Spans are half-open, and nothing is kept
 * between calls.
 */
#include "gfx/row_spans.h"

#include <algorithm>
#include <cstring>

namespace vortex::gfx {
namespace {

bool row_changed(const std::uint8_t* before, const std::uint8_t* after,
                 const std::array<bool, 256>& recoloured, bool any_recoloured) {
  if (std::memcmp(before, after, kScreenWidth) != 0) return true;
  if (!any_recoloured) return false;
  // The indices are equal by now, so looking up one row covers both pictures.
  return std::any_of(after, after + kScreenWidth, [&](std::uint8_t i) { return recoloured[i]; });
}

}  // namespace

std::vector<RowSpan> changed_rows(const std::array<std::uint8_t, kPixelCount>& before,
                                  const std::array<std::uint8_t, kPixelCount>& after,
                                  const std::array<bool, 256>& recoloured, int join_gap) {
  const bool any_recoloured =
      std::find(recoloured.begin(), recoloured.end(), true) != recoloured.end();
  std::vector<RowSpan> spans;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
    if (!row_changed(before.data() + at, after.data() + at, recoloured, any_recoloured)) continue;
    // The difference counts the unchanged rows between: after {3, 5}, row 7 leaves a gap of 2 and,
    // with join_gap 2, extends the span to {3, 8}.
    if (!spans.empty() && y - spans.back().end <= join_gap) {
      spans.back().end = y + 1;
    } else {
      spans.push_back({y, y + 1});
    }
  }
  return spans;
}

void add_span(std::vector<RowSpan>& spans, RowSpan span) {
  if (span.empty()) return;
  // The first span that ends at or after the new one's start, and the first past its end.
  auto from = std::find_if(spans.begin(), spans.end(),
                           [&](const RowSpan& s) { return s.end >= span.first; });
  auto to = std::find_if(from, spans.end(), [&](const RowSpan& s) { return s.first > span.end; });
  // Adding {2, 5} to {0, 2}, {5, 8} touches both and gives {0, 8}.
  if (from != to) {
    span.first = std::min(span.first, from->first);
    span.end = std::max(span.end, std::prev(to)->end);
  }
  // An empty range erases nothing and still yields the place that keeps the order.
  const auto at = spans.erase(from, to);
  spans.insert(at, span);
}

}  // namespace vortex::gfx
