/*
 * Checks line drawing at two levels: the pixels that draw_line leaves on the screen, and the
 * integer clipping done by clip_segment and clip_offset. The drawing tests clear the screen, draw
 * one line and compare the set of lit pixels with a hand-written list or with quarter_pixel_line,
 * a second computation of the same rule. Most segments are also drawn with their ends exchanged,
 * which must give the same pixels. The clipping tests use Segment values directly, where
 * exchanging the ends may change the result.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>

#include "gfx/line_segment.h"
#include "gfx/shape_fixture.h"
#include "gfx/shapes.h"

namespace vortex::gfx {
namespace {

using testing::Pixel;
using testing::PixelSet;

// The closed form of the rule: from the end with the smaller column, the shallow line sits in
// row yA ± floor(ady × j / adx + 3/4) at column xA + j, the steep one in column
// xA + floor(adx × j / ady + 3/4) at row yA ± j.
PixelSet quarter_pixel_line(int x1, int y1, int x2, int y2) {
  // Starting from the smaller column makes the set independent of the order of the ends. Equal
  // columns are not swapped; sy then gives the direction.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int adx = x2 - x1, ady = std::abs(y2 - y1), sy = y2 >= y1 ? 1 : -1;
  PixelSet line;
  if (ady < adx) {
    // Multiplying through by 4 × adx keeps the 3/4 in integers, and as nothing is negative the
    // division is a floor. From (0, 0) to (4, 1), j = 1 gives (4 + 12) / 16 = 1, so the row
    // changes right after the first pixel.
    for (int j = 0; j <= adx; ++j)
      line.insert({x1 + j, y1 + sy * ((4 * ady * j + 3 * adx) / (4 * adx))});
  } else if (adx == 0) {
    // A single point also comes here, with adx = ady = 0; the steep formula would divide by zero
    // for it.
    for (int j = 0; j <= ady; ++j) line.insert({x1, y1 + sy * j});
  } else {
    for (int j = 0; j <= ady; ++j)
      line.insert({x1 + (4 * adx * j + 3 * ady) / (4 * ady), y1 + sy * j});
  }
  return line;
}

class LineTest : public testing::ShapeTest {
 protected:
  // Clears the screen first, so calls within one test don't add up. Colour 9 only has to differ
  // from 0 for lit_pixels to find it.
  PixelSet line(float x1, float y1, float x2, float y2) {
    screen.pixels.fill(0);
    draw_line(screen, x1, y1, x2, y2, 9);
    return lit_pixels();
  }
};

struct LineCase {
  const char* name;
  float x1, y1, x2, y2;
  PixelSet expected;
};

TEST_F(LineTest, PlotsTheListedPixelsInBothDirections) {
  const LineCase cases[] = {
      {"shallow quarter step", 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"steep quarter step", 0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"vertical", 5, 7, 5, 3, {{5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}}},
      {"diagonal", 10, 10, 13, 7, {{10, 10}, {11, 9}, {12, 8}, {13, 7}}},
      {"single point", 7, 7, 7, 7, {{7, 7}}},
      {"ends rounded ties to even", 1.5f, 2.5f, 3.5f, 2.5f, {{2, 2}, {3, 2}, {4, 2}}},
      {"end at column 320",
       320,
       0,
       310,
       10,
       {{310, 10},
        {311, 9},
        {312, 8},
        {313, 7},
        {314, 6},
        {315, 5},
        {316, 4},
        {317, 3},
        {318, 2},
        {319, 1}}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(line(c.x1, c.y1, c.x2, c.y2), c.expected) << c.name;
    EXPECT_EQ(line(c.x2, c.y2, c.x1, c.y1), c.expected) << c.name << ", reversed";
  }
}

TEST_F(LineTest, SteepLineTakesOnePixelPerRow) {
  const PixelSet drawn = line(160, 80, 140, 107);
  // Rows 80 to 107 are 28 rows, so this size and one expected pixel found in each row leave no
  // room for extra pixels.
  ASSERT_EQ(drawn.size(), 28u);
  EXPECT_TRUE(drawn.contains({140, 107}));
  EXPECT_TRUE(drawn.contains({160, 80}));
  for (int row = 80; row <= 107; ++row) {
    const int j = 107 - row;  // the walk starts at (140, 107), the end with the smaller column
    // For row 100, j = 7 gives (560 + 81) / 108 = 5, hence column 145.
    EXPECT_TRUE(drawn.contains({140 + (4 * 20 * j + 3 * 27) / (4 * 27), row})) << row;
  }
}

TEST_F(LineTest, ErrorTermMatchesTheClosedForm) {
  std::mt19937 generator(2024);
  // Both ends are on the screen, so no clipping takes place and the closed form applies to the
  // ends as given.
  std::uniform_int_distribution<int> column(0, kScreenWidth - 1), row(0, kScreenHeight - 1);
  for (int i = 0; i < 500; ++i) {
    const int x1 = column(generator), y1 = row(generator);
    const int x2 = column(generator), y2 = row(generator);
    const PixelSet expected = quarter_pixel_line(x1, y1, x2, y2);
    ASSERT_EQ(line(x1, y1, x2, y2), expected) << x1 << ',' << y1 << " - " << x2 << ',' << y2;
    ASSERT_EQ(line(x2, y2, x1, y1), expected) << x2 << ',' << y2 << " - " << x1 << ',' << y1;
  }
}

TEST_F(LineTest, DrawsNothingWhenTheSegmentMissesTheScreen) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The segment outside a corner has ends past different edges, left and above, so one end must be
  // moved before the miss shows: (-10, 5) goes to (0, -5), which is above like the other end. The
  // line from column 40000 would cross the screen, yet is dropped whole instead of being clipped.
  const LineCase cases[] = {
      {"both left", -5, 0, -1, 100, {}},
      {"both right", 320, 0, 400, 199, {}},
      {"both above", 0, -1, 319, -20, {}},
      {"both below", 0, 200, 319, 250, {}},
      {"outside a corner", -10, 5, 5, -10, {}},
      {"NaN end", 10, 10, nan, 20, {}},
      {"end beyond 16 bits", 40000, 10, 100, 10, {}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(line(c.x1, c.y1, c.x2, c.y2), c.expected) << c.name;
    EXPECT_EQ(line(c.x2, c.y2, c.x1, c.y1), c.expected) << c.name << ", reversed";
  }
}

TEST_F(LineTest, LongLineIsCutAtTheEdgesByTheRoundingRule) {
  // Left edge: 100 + round(20 × 50 / 450) = 102; right edge: 120 + round(−18 × −81 / −400)
  // = 120 − 4 = 116 (truncation would give 117).
  const PixelSet expected = quarter_pixel_line(0, 102, 319, 116);
  // The expected line runs between the rounded clipped ends, so its slope is 14 / 319 and not the
  // original 20 / 450.
  EXPECT_EQ(line(-50, 100, 400, 120), expected);
  EXPECT_EQ(line(400, 120, -50, 100), expected);
}

struct ClipCase {
  const char* name;
  Segment segment;
  Segment clipped;
};

TEST(ClipSegment, MovesEndsOntoTheEdgesWithHalvesAwayFromZero) {
  const ClipCase cases[] = {
      {"inside is kept", {1, 2, 300, 150}, {1, 2, 300, 150}},
      {"positive half rounds up", {-1, 0, 1, 1}, {0, 1, 1, 1}},
      {"negative half rounds down", {-1, 1, 1, 0}, {0, 0, 1, 0}},
      {"top edge", {10, -10, 20, 10}, {15, 0, 20, 10}},
      {"first end first", {-50, 100, 400, 120}, {0, 102, 319, 116}},
      {"reversed", {400, 120, -50, 100}, {319, 116, 0, 102}},
      // Left end first: 19 + round(−14 × 12 / 342) = 19; then 5 + round(14 × −11 / −330) = 5.
      {"order of the ends matters", {-12, 19, 330, 5}, {0, 19, 319, 5}},
      // Right end first: 5 + round(14 × −11 / −342) = 5; then 19 + round(−14 × 12 / 331) = 18.
      {"order of the ends matters, reversed", {330, 5, -12, 19}, {319, 5, 0, 18}},
      // 2 × r × u reaches 4.2e9 here: the products need 64 bits.
      {"16-bit extremes", {-32768, -32000, 32767, 32300}, {0, 150, 50, 199}},
      {"16-bit extremes reversed", {32767, 32300, -32768, -32000}, {50, 199, 0, 150}},
  };
  for (const ClipCase& c : cases) {
    // clip_segment moves the ends in place, so it works on a copy.
    Segment s = c.segment;
    ASSERT_TRUE(clip_segment(s)) << c.name;
    EXPECT_EQ(s, c.clipped) << c.name;
  }
}

TEST(ClipSegment, RejectsSegmentsThatShareAnOutsideBit) {
  const Segment cases[] = {
      {-5, 0, -1, 100},   {320, 0, 320, 199}, {0, -1, 319, -1},
      {0, 200, 319, 200}, {-10, 5, 5, -10},   {300, 250, 330, 190},
  };
  for (Segment s : cases) EXPECT_FALSE(clip_segment(s)) << s.x1 << ',' << s.y1;
}

TEST(ClipSegment, ClippedEndsLieOnTheScreenWithinTheOriginalBox) {
  std::mt19937 generator(7);
  // The full 16-bit range tries large products, while the near range yields more segments that
  // touch the screen.
  std::uniform_int_distribution<int> coordinate(-32768, 32767), near(-400, 600);
  for (int i = 0; i < 20000; ++i) {
    auto& pick = (i % 2) ? coordinate : near;
    const Segment original{pick(generator), pick(generator), pick(generator), pick(generator)};
    Segment s = original;
    if (!clip_segment(s)) continue;
    for (const auto& [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
      // An outcode of 0 means that the point is past none of the four edges.
      ASSERT_EQ(outcode(x, y), 0);
      // Rounding must not carry a moved end past the other end of the original segment.
      ASSERT_GE(x, std::min(original.x1, original.x2));
      ASSERT_LE(x, std::max(original.x1, original.x2));
      ASSERT_GE(y, std::min(original.y1, original.y2));
      ASSERT_LE(y, std::max(original.y1, original.y2));
    }
  }
}

TEST(ClipOffset, RoundsTheExactQuotientHalvesAwayFromZero) {
  struct Case {
    std::int64_t h, u, w, expected;
  };
  // The sign comes from all three values: -18 × -81 / -400 = -3.645 gives -4. In the last case,
  // twice the product of h and u is about 4.2e9, beyond 32 bits.
  const Case cases[] = {
      {20, 50, 450, 2}, {-18, -81, -400, -4}, {1, 1, 2, 1},
      {-1, 1, 2, -1},   {3, 1, 2, 2},         {-3, 1, 2, -2},
      {10, 10, 20, 5},  {-15, 10, 15, -10},   {64767, 32768, 65535, 32384},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clip_offset(c.h, c.u, c.w), c.expected) << c.h << " * " << c.u << " / " << c.w;
  }
}

}  // namespace
}  // namespace vortex::gfx
