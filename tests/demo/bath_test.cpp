#include "demo/bath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "demo/demo_fixture.h"
#include "demo/wait_snapshots.h"

namespace vortex::demo::testing {
namespace {

using namespace bath;

using services::WaitKind;

bool cell_blank(const Pixels& pixels, int row, int column) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (pixel_of(pixels, 8 * (column - 1) + x, 8 * (row - 1) + y) != 0) return false;
    }
  }
  return true;
}

// Wait indices: 0 is the hold; pass k of loop n is wait 1 + 22 (n - 1) + k.
constexpr std::size_t kLoop1 = 1, kLoop2 = 23, kLoop3 = 45, kLoop4 = 67, kWaits = 104;

// Runs the scene once, keeping the screen at every wait.
class BathTest : public DemoTest {
 protected:
  void SetUp() override {
    std::set<std::uint64_t> every_wait;
    for (std::uint64_t n = 1; n <= kWaits; ++n) every_wait.insert(n);
    WaitSnapshots snapshots(d.state, every_wait);
    runtime.pacing.set_observer(&snapshots);
    scene_bath(d);
    runtime.pacing.set_observer(nullptr);
    kinds = snapshots.kind_at_wait;
    for (const auto& [number, pixels] : snapshots.screens) at_wait.push_back(pixels);
  }

  // The colour at (x, y) as each wait began.
  std::vector<int> probe(int x, int y) const {
    std::vector<int> colours;
    for (const Pixels& pixels : at_wait) colours.push_back(pixel_of(pixels, x, y));
    return colours;
  }

  std::vector<WaitKind> kinds;
  std::vector<Pixels> at_wait;  // by wait index
};

TEST_F(BathTest, HoldsFourSecondsThenWaitsOneTickPerPassOfTheFourLoops) {
  std::vector<WaitKind> expected(kWaits, WaitKind::tick);
  expected[0] = WaitKind::hold;
  EXPECT_EQ(kinds, expected);
}

TEST_F(BathTest, OpeningPictureIsTheTubWallsAndFigure) {
  const Pixels& s = at_wait[0];
  EXPECT_EQ(pixel_of(s, 95, 120), 120);   // left end of the rim
  EXPECT_EQ(pixel_of(s, 215, 120), 120);  // right end
  EXPECT_EQ(pixel_of(s, 155, 140), 50);   // water
  EXPECT_EQ(pixel_of(s, 155, 160), 0);    // below the tub
  for (auto [x, y] : {std::pair{80, 50}, {80, 150}, {100, 0}, {100, 100}, {200, 150}, {220, 0}}) {
    EXPECT_EQ(pixel_of(s, x, y), 120) << x << "," << y;
  }
  EXPECT_EQ(pixel_of(s, 138, 117), 110);
  EXPECT_EQ(pixel_of(s, 157, 112), 110);
}

// Each drawing of the figure shows in its colour at the next wait: 110 for the opening and
// loops 1 and 2, 109 - k in loop 3, 84 - 4k in loop 4, clamped to 0 for its last 16 passes.
TEST_F(BathTest, FigureFadesOutOverLoopsThreeAndFour) {
  ASSERT_EQ(at_wait.size(), kWaits);
  const std::vector<int> figure_body = probe(138, 117), figure_head = probe(118, 117);
  for (std::size_t n = 0; n < kWaits; ++n) {
    int expected = 110;
    if (n >= kLoop4) {
      expected = std::max(84 - 4 * static_cast<int>(n - kLoop4), 0);
    } else if (n >= kLoop3) {
      expected = 109 - static_cast<int>(n - kLoop3);
    }
    EXPECT_EQ(figure_body[n], expected) << "wait " << n;
    EXPECT_EQ(figure_head[n], expected) << "wait " << n;
  }
  EXPECT_EQ(figure_body[kLoop4 + 20], 4);
  EXPECT_EQ(std::count(figure_body.begin(), figure_body.end(), 0), 16);
}

TEST_F(BathTest, ZigzagsFlickerInTheFadeColour) {
  ASSERT_EQ(at_wait.size(), kWaits);
  const std::vector<int> zigzag_home = probe(79, 69), zigzag_right = probe(199, 89),
                         zigzag_up = probe(99, 59);
  for (std::size_t k = 0; k < 22; ++k) {
    const int fade = 255 - 12 * static_cast<int>(k);
    EXPECT_EQ(zigzag_home[kLoop1 + k], fade) << k;
    EXPECT_EQ(zigzag_home[kLoop2 + k], fade) << k;
    EXPECT_EQ(zigzag_home[kLoop3 + k], 3) << k;
    EXPECT_EQ(zigzag_right[kLoop2 + k], 0) << k;
    EXPECT_EQ(zigzag_right[kLoop3 + k], fade) << k;
    EXPECT_EQ(zigzag_up[kLoop3 + k], 0) << k;
  }
  for (std::size_t k = 0; k < 37; ++k) {
    const int fade = 255 - 7 * static_cast<int>(k);
    EXPECT_EQ(zigzag_right[kLoop4 + k], fade) << k;
    EXPECT_EQ(zigzag_up[kLoop4 + k], fade) << k;
  }
  EXPECT_EQ(zigzag_up.back(), 3);
}

TEST_F(BathTest, FirstCreditStandsAtRow23AndRow21AfterLoopOne) {
  const Pixels& s = at_wait.at(kLoop2 - 1);
  EXPECT_TRUE(shows_text(s, 23, 30, "CODE", 252));
  EXPECT_TRUE(shows_text(s, 21, 30, " Quarn", 252));
  for (int row = 1; row <= 22; ++row) {
    if (row == 21) continue;
    for (int column = 30; column <= 33; ++column) {
      EXPECT_TRUE(cell_blank(s, row, column)) << row << "," << column;
    }
  }
  for (int column = 1; column < 30; ++column) EXPECT_TRUE(cell_blank(s, 21, column)) << column;
  EXPECT_TRUE(shows_text(s, 6, 3, "*dz", 3));  // the zigzag crosses the last two cells
}

// On pass k = 20 the erasing print lands on row 21 and blanks part of the name printed there.
TEST_F(BathTest, ErasingPrintOfPassTwentyBlanksPartOfTheName) {
  const Pixels& loop1 = at_wait.at(kLoop1 + 20);
  for (int column = 29; column <= 33; ++column) EXPECT_TRUE(cell_blank(loop1, 21, column));
  EXPECT_TRUE(shows_text(loop1, 21, 34, "n", 240));
  EXPECT_TRUE(shows_text(loop1, 22, 30, "CODE", 240));

  const Pixels& loop3 = at_wait.at(kLoop3 + 20);
  EXPECT_TRUE(shows_text(loop3, 21, 25, " Iron", 240));
  for (int column = 30; column <= 34; ++column) EXPECT_TRUE(cell_blank(loop3, 21, column));
  EXPECT_TRUE(shows_text(loop3, 21, 35, "ern", 240));
  EXPECT_TRUE(shows_text(loop3, 22, 30, "MUSIC", 240));
  EXPECT_TRUE(shows_text(loop3, 23, 30, "CODE", 15));
}

TEST_F(BathTest, SecondCreditCoversTheFirstAndLeavesColourThreeAndCursorOnRow22) {
  EXPECT_TRUE(shows_text(screen.pixels, 23, 30, "MUSIC", 3));
  EXPECT_TRUE(shows_text(screen.pixels, 21, 26, " Iron Lantern", 3));
  for (int row = 1; row <= 22; ++row) {
    if (row == 21) continue;
    for (int column = 30; column <= 34; ++column)
      EXPECT_TRUE(cell_blank(screen.pixels, row, column));
  }
  EXPECT_EQ(screen.text_colour, 3);
  EXPECT_EQ(screen.cursor_row, 22);
  EXPECT_EQ(screen.cursor_column, 1);
}

// "*dzz*" as pass k left it: printed first, then crossed by the zigzag drawn after it, whose
// start point (42, 47) is its only pixel inside the text's cells (a blank bit of the "z").
::testing::AssertionResult shows_dzz(Pixels s, int text_colour, int zigzag_colour) {
  if (pixel_of(s, 42, 47) != zigzag_colour) {
    return ::testing::AssertionFailure() << "zigzag start (42, 47) is " << pixel_of(s, 42, 47);
  }
  s[47 * 320 + 42] = 0;
  return shows_text(s, 6, 3, "*dzz*", text_colour);
}

struct Print {
  int row, column;
  const char* text;
  int colour;
};

// The prints of every pass as they stand when the pass waits, where no later print of the same
// pass covers them; in loop 2 only the zigzag over "*dzz*" changes.
TEST_F(BathTest, EveryPassShowsItsPrintsAtTheirRowsColumnsAndColours) {
  ASSERT_EQ(at_wait.size(), kWaits);
  ASSERT_EQ(gfx::kFont8x8['z'][7] & 0x20, 0);
  for (int k = 0; k < 22; ++k) {
    const int fade = 255 - 12 * k, incoming = 12 * k;
    const Pixels& loop1 = at_wait[kLoop1 + k];
    EXPECT_TRUE(shows_dzz(loop1, fade, fade)) << "loop 1, k = " << k;
    EXPECT_TRUE(shows_dzz(at_wait[kLoop2 + k], 3, fade)) << "loop 2, k = " << k;
    std::vector<Print> prints;
    if (k != 19) prints.push_back({2 + k, 30, "CODE", incoming});  // row 21: under the name
    if (k != 20) prints.push_back({21, 9 + k, " Quarn", incoming});
    if (k != 20) prints.push_back({1 + k, 30, "    ", 0});  // the erased "CODE" of pass k - 1
    for (const Print& p : prints) {
      EXPECT_TRUE(shows_text(loop1, p.row, p.column, p.text, p.colour)) << "loop 1, k = " << k;
    }

    const Pixels& loop3 = at_wait[kLoop3 + k];
    prints.clear();
    if (k != 21) prints.push_back({23, 30, "CODE", fade});   // k = 21: under "MUSIC"
    if (k < 13) prints.push_back({21, 30, " Quarn", fade});  // then under " Iron Lantern"
    if (k != 19) prints.push_back({2 + k, 30, "MUSIC", incoming});
    if (k != 20) prints.push_back({21, 5 + k, " Iron Lantern", incoming});
    if (k != 20) prints.push_back({1 + k, 30, "     ", 0});
    for (const Print& p : prints) {
      EXPECT_TRUE(shows_text(loop3, p.row, p.column, p.text, p.colour)) << "loop 3, k = " << k;
    }
  }
  for (int k = 0; k < 37; ++k) {
    const int fade = 255 - 7 * k;
    const Pixels& loop4 = at_wait[kLoop4 + k];
    EXPECT_TRUE(shows_text(loop4, 23, 30, "MUSIC", fade)) << "loop 4, k = " << k;
    EXPECT_TRUE(shows_text(loop4, 21, 26, " Iron Lantern", fade)) << "loop 4, k = " << k;
  }
}

class BathPictureTest : public DemoTest {
 protected:
  struct Extent {
    int left = 320, right = -1, top = 200, bottom = -1, count = 0;
  };
  Extent extent(int colour) const {
    Extent e;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (pixel(x, y) != colour) continue;
        e = {std::min(e.left, x), std::max(e.right, x), std::min(e.top, y), std::max(e.bottom, y),
             e.count + 1};
      }
    }
    return e;
  }
};

TEST_F(BathPictureTest, OffsetMovesEveryLineAndReachesRow37) {
  BathState s;
  s.fade_colour = 200;
  draw_zigzag(d, s);
  const Extent home = extent(200);
  EXPECT_EQ(home.left, 42);
  EXPECT_EQ(home.right, 79);
  EXPECT_EQ(home.top, 47);
  EXPECT_EQ(home.bottom, 69);
  const gfx::Screen at_home = screen;

  gfx::clear_screen(screen);
  s.zigzag_dx = 20;
  s.zigzag_dy = -10;
  draw_zigzag(d, s);
  const Extent up = extent(200);
  EXPECT_EQ(up.left, 62);
  EXPECT_EQ(up.right, 99);
  EXPECT_EQ(up.top, 37);
  EXPECT_EQ(up.bottom, 59);
  EXPECT_EQ(up.count, home.count);  // nothing clipped
  for (int y = 47; y <= 69; ++y) {
    for (int x = 42; x <= 79; ++x) {
      EXPECT_EQ(pixel(x + 20, y - 10), pixel_of(at_home.pixels, x, y)) << x << "," << y;
    }
  }
}

TEST_F(BathPictureTest, FigureColourBelowZeroIsClampedAndWrittenBack) {
  gfx::fill_box(screen, 0, 0, 319, 199, 50);
  BathState s;
  s.figure_colour = -4;
  draw_floating_figure(d, s);
  EXPECT_EQ(s.figure_colour, 0.0f);
  EXPECT_EQ(pixel(138, 117), 0);
  EXPECT_EQ(pixel(118, 117), 0);
  EXPECT_EQ(pixel(157, 121), 0);
  EXPECT_EQ(pixel(135, 140), 50);
}

}  // namespace
}  // namespace vortex::demo::testing
