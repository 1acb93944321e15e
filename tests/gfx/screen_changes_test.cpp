/*
 * Checks the comparison of two pictures when it yields areas, each a half-open span of rows with a
 * half-open span of columns, and the merging of one more area into an ordered list. Rows alone
 * decide whether areas join; the columns of the joined area then run from the leftmost to the
 * rightmost of its parts. An area can therefore take in pixels that did not change.
 */
#include "gfx/screen_changes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

TEST(ChangedAreas, SpanTheRowsAndColumnsOfOtherPixelsOrOfRecolouredOnes) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> changed_pixels;  // (x, y) given another index
    int recolour = -1;                                // an index whose colour changed
    // Counts unchanged rows, not columns. Pixels (1, 10) and (5, 13) have two such rows between
    // them: a gap of 2 gives one area with columns {1, 6}, a gap of 1 two areas, each with the
    // single column of its own pixel.
    int join_gap;
    std::vector<Area> areas;
  } cases[] = {
      {"nothing changed", {}, -1, 2, {}},
      {"one pixel, the last of its row", {{319, 5}}, -1, 2, {{{5, 6}, {319, 320}}}},
      {"the first and the last row",
       {{0, 0}, {7, 199}},
       -1,
       2,
       {{{0, 1}, {0, 1}}, {{199, 200}, {7, 8}}}},
      {"neighbouring rows: one area over their columns",
       {{3, 40}, {300, 41}, {10, 42}},
       -1,
       0,
       {{{40, 43}, {3, 301}}}},
      {"two rows apart, joined", {{1, 10}, {5, 13}}, -1, 2, {{{10, 14}, {1, 6}}}},
      {"two rows apart, not joined",
       {{1, 10}, {5, 13}},
       -1,
       1,
       {{{10, 11}, {1, 2}}, {{13, 14}, {5, 6}}}},
      {"the first and last pixel of a row", {{0, 9}, {319, 9}}, -1, 2, {{{9, 10}, {0, 320}}}},
      {"inside a row", {{13, 50}, {250, 50}, {100, 50}}, -1, 2, {{{50, 51}, {13, 251}}}},
      {"a recoloured index where it shows", {}, 9, 2, {{{120, 121}, {200, 201}}}},
      {"a recoloured index and a changed pixel",
       {{5, 20}},
       9,
       0,
       {{{20, 21}, {5, 6}}, {{120, 121}, {200, 201}}}},
      {"a recoloured index that shows nowhere", {}, 77, 2, {}},
  };
  for (const auto& c : cases) {
    Pictures p;
    p.before[120 * kScreenWidth + 200] = 9;  // the only pixel of index 9
    p.after = p.before;
    // Index 3 differs from both indices of the earlier picture, 0 and 9, so each listed pixel is a
    // real change.
    for (const auto& [x, y] : c.changed_pixels) p.after[y * kScreenWidth + x] = 3;
    if (c.recolour >= 0) p.recoloured[c.recolour] = true;
    EXPECT_EQ(changed_areas(p.before, p.after, p.recoloured, c.join_gap), c.areas) << c.what;
  }
}

// An index recoloured shows otherwise where it is now, whatever was there before.
TEST(ChangedAreas, ARecolouredIndexCountsInTheNewPicture) {
  Pictures p;
  p.after[60 * kScreenWidth + 30] = 4;
  p.recoloured[4] = true;
  const std::vector<Area> area{{{60, 61}, {30, 31}}};
  EXPECT_EQ(changed_areas(p.before, p.after, p.recoloured, 0), area);
  // Now only the recoloured flag can mark the pixel, and the area must be the same as when its
  // index differed too.
  p.before = p.after;
  EXPECT_EQ(changed_areas(p.before, p.after, p.recoloured, 0), area);
}

TEST(AddArea, KeepsTheAreasInOrderAndJoinsThoseWhoseRowsOverlapOrTouch) {
  // The column spans lie apart on purpose, so a join shows in the columns as well. Adding rows {0,
  // 2}, columns {0, 5} touches the first area at row 2 and gives rows {0, 4}, columns {0, 20},
  // though neither part holds columns 5 to 9.
  const std::vector<Area> start{{{2, 4}, {10, 20}}, {{8, 10}, {30, 40}}};
  const struct {
    Area added;
    std::vector<Area> areas;
  } cases[] = {
      {{{}, {0, 5}}, start},      // no rows: nothing
      {{{5, 6}, {7, 7}}, start},  // no columns: nothing
      {{{0, 1}, {0, 5}}, {{{0, 1}, {0, 5}}, {{2, 4}, {10, 20}}, {{8, 10}, {30, 40}}}},
      {{{0, 2}, {0, 5}}, {{{0, 4}, {0, 20}}, {{8, 10}, {30, 40}}}},     // touching the first
      {{{4, 5}, {15, 25}}, {{{2, 5}, {10, 25}}, {{8, 10}, {30, 40}}}},  // touching, after
      {{{5, 7}, {0, 1}}, {{{2, 4}, {10, 20}}, {{5, 7}, {0, 1}}, {{8, 10}, {30, 40}}}},
      {{{3, 9}, {12, 13}}, {{{2, 10}, {10, 40}}}},  // over both
      {{{8, 9}, {31, 32}}, start},                  // inside one
      {{{12, 14}, {0, 1}}, {{{2, 4}, {10, 20}}, {{8, 10}, {30, 40}}, {{12, 14}, {0, 1}}}},
  };
  for (const auto& c : cases) {
    std::vector<Area> areas = start;
    add_area(areas, c.added);
    EXPECT_EQ(areas, c.areas) << c.added.rows.first << ".." << c.added.rows.end;
  }
}

}  // namespace
}  // namespace vortex::gfx
