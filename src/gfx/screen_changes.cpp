#include "gfx/screen_changes.h"

#include <algorithm>
#include <cstring>

namespace vortex::gfx {
namespace {

// Whether the eight pixels from x on are the same in both rows.
bool same_eight(const std::uint8_t* before, const std::uint8_t* after, int x) {
  std::uint64_t a;
  std::uint64_t b;
  std::memcpy(&a, before + x, sizeof a);
  std::memcpy(&b, after + x, sizeof b);
  return a == b;
}

// The columns from the first to the last pixel of the row that shows otherwise; empty when
// none does. Without a recoloured index, eight pixels are compared at a time.
RowSpan changed_columns(const std::uint8_t* before, const std::uint8_t* after,
                        const std::array<bool, 256>& recoloured, bool any_recoloured) {
  static_assert(kScreenWidth % 8 == 0);
  const auto differs = [&](int x) {
    return before[x] != after[x] || (any_recoloured && recoloured[after[x]]);
  };
  int first = 0;
  int end = kScreenWidth;
  if (!any_recoloured) {
    while (first < kScreenWidth && same_eight(before, after, first)) first += 8;
    if (first == kScreenWidth) return {};
    while (same_eight(before, after, end - 8)) end -= 8;
  }
  while (first < end && !differs(first)) ++first;
  if (first == end) return {};
  while (!differs(end - 1)) --end;
  return {first, end};
}

}  // namespace

std::vector<Area> changed_areas(const std::array<std::uint8_t, kPixelCount>& before,
                                const std::array<std::uint8_t, kPixelCount>& after,
                                const std::array<bool, 256>& recoloured, int join_gap) {
  const bool any_recoloured =
      std::find(recoloured.begin(), recoloured.end(), true) != recoloured.end();
  std::vector<Area> areas;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
    const RowSpan columns =
        changed_columns(before.data() + at, after.data() + at, recoloured, any_recoloured);
    if (columns.empty()) continue;
    if (!areas.empty() && y - areas.back().rows.end <= join_gap) {
      Area& last = areas.back();
      last.rows.end = y + 1;
      last.columns = {std::min(last.columns.first, columns.first),
                      std::max(last.columns.end, columns.end)};
    } else {
      areas.push_back({{y, y + 1}, columns});
    }
  }
  return areas;
}

void add_area(std::vector<Area>& areas, Area area) {
  if (area.rows.empty() || area.columns.empty()) return;
  // The first area that ends at or after the new one's start, and the first past its end.
  auto from = std::find_if(areas.begin(), areas.end(),
                           [&](const Area& a) { return a.rows.end >= area.rows.first; });
  auto to =
      std::find_if(from, areas.end(), [&](const Area& a) { return a.rows.first > area.rows.end; });
  for (auto a = from; a != to; ++a) {
    area.rows = {std::min(area.rows.first, a->rows.first), std::max(area.rows.end, a->rows.end)};
    area.columns = {std::min(area.columns.first, a->columns.first),
                    std::max(area.columns.end, a->columns.end)};
  }
  const auto at = areas.erase(from, to);
  areas.insert(at, area);
}

}  // namespace vortex::gfx
