/*
 * Checks how two pictures of palette indices are compared into a list of row spans, and how such a
 * list takes in one more span. A row counts when one of its pixels has another index or holds an
 * index marked as recoloured. Spans are half open, so {5, 6} is row 5 alone, and the expected
 * lists are in rising order with no two spans touching.
 */
#include "gfx/row_spans.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vortex::gfx {
namespace {

using Pixels = std::array<std::uint8_t, kPixelCount>;

struct Pictures {
  Pixels before{};
  Pixels after{};
  std::array<bool, 256> recoloured{};
};

TEST(ChangedRows, SpansTheRowsOfOtherPixelsOrOfRecolouredOnes) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> changed_pixels;  // (x, y) given another index
    int recolour = -1;                                // an index whose colour changed
    // The most unchanged rows that may lie between two spans that still become one. Rows 10 and 13
    // have 11 and 12 between them, so a gap of 2 gives {10, 14} and a gap of 1 leaves {10, 11} and
    // {13, 14}.
    int join_gap;
    std::vector<RowSpan> spans;
  } cases[] = {
      {"nothing changed", {}, -1, 2, {}},
      {"one pixel, the last of its row", {{319, 5}}, -1, 2, {{5, 6}}},
      {"the first and the last row", {{0, 0}, {7, 199}}, -1, 2, {{0, 1}, {199, 200}}},
      {"neighbouring rows are one span", {{3, 40}, {300, 41}, {0, 42}}, -1, 0, {{40, 43}}},
      {"two rows apart, joined", {{1, 10}, {1, 13}}, -1, 2, {{10, 14}}},
      {"two rows apart, not joined", {{1, 10}, {1, 13}}, -1, 1, {{10, 11}, {13, 14}}},
      {"a recoloured index where it shows", {}, 9, 2, {{120, 121}}},
      {"a recoloured index and a changed pixel", {{5, 20}}, 9, 0, {{20, 21}, {120, 121}}},
      {"a recoloured index that shows nowhere", {}, 77, 2, {}},
  };
  for (const auto& c : cases) {
    Pictures p;
    p.before[120 * kScreenWidth + 200] = 9;  // the only pixel of index 9
    // Copied once index 9 is placed, so that pixel is the same in both pictures and row 120 can be
    // reported only through the recoloured flag.
    p.after = p.before;
    for (const auto& [x, y] : c.changed_pixels) p.after[y * kScreenWidth + x] = 3;
    if (c.recolour >= 0) p.recoloured[c.recolour] = true;
    EXPECT_EQ(changed_rows(p.before, p.after, p.recoloured, c.join_gap), c.spans) << c.what;
  }
}

// An index recoloured shows otherwise where it is now, whatever was there before.
TEST(ChangedRows, ARecolouredIndexCountsInTheNewPicture) {
  Pictures p;
  p.after[60 * kScreenWidth] = 4;
  p.recoloured[0] = false;
  p.recoloured[4] = true;
  EXPECT_EQ(changed_rows(p.before, p.after, p.recoloured, 0), (std::vector<RowSpan>{{60, 61}}));
  // With both pictures equal no index differs, so the flag on index 4 alone must report row 60.
  p.before = p.after;
  EXPECT_EQ(changed_rows(p.before, p.after, p.recoloured, 0), (std::vector<RowSpan>{{60, 61}}));
}

TEST(AddSpan, KeepsTheSpansInOrderAndJoinsWhatOverlapsOrTouches) {
  const struct {
    RowSpan added;
    std::vector<RowSpan> spans;
  } cases[] = {
      {{}, {{2, 4}, {8, 10}}},                  // empty: nothing
      {{0, 1}, {{0, 1}, {2, 4}, {8, 10}}},      // before all
      {{0, 2}, {{0, 4}, {8, 10}}},              // touching the first
      {{4, 5}, {{2, 5}, {8, 10}}},              // touching from after
      {{5, 7}, {{2, 4}, {5, 7}, {8, 10}}},      // between, touching neither
      {{3, 9}, {{2, 10}}},                      // over both
      {{1, 12}, {{1, 12}}},                     // around both
      {{8, 9}, {{2, 4}, {8, 10}}},              // inside one
      {{12, 14}, {{2, 4}, {8, 10}, {12, 14}}},  // after all
  };
  for (const auto& c : cases) {
    // Built anew for each case, as add_span changes the list in place. The first span ends before
    // row 4, so {4, 5} touches it while {5, 7} leaves row 4 free and stays apart.
    std::vector<RowSpan> spans{{2, 4}, {8, 10}};
    add_span(spans, c.added);
    EXPECT_EQ(spans, c.spans) << c.added.first << ".." << c.added.end;
  }
  std::vector<RowSpan> spans;
  add_span(spans, {3, 5});
  EXPECT_EQ(spans, (std::vector<RowSpan>{{3, 5}}));
}

}  // namespace
}  // namespace vortex::gfx
