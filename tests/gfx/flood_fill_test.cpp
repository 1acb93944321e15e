/*
 * Tests flood_fill, which paints run by run from a start pixel up to a border colour, and
 * RunQueue, the fixed-size ring it can be given to work with. Small pictures pin down which runs
 * the fill spreads from; larger screens are compared with connected_region, a plain pixel-by-pixel
 * search. The two are bound to agree only when the region holds no paint colour beforehand,
 * because the fill does not spread from some runs it finds already painted. A full queue is
 * reported as kOutOfMemory.
 */
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "gfx/run_queue.h"
#include "gfx/shape_fixture.h"
#include "gfx/shapes.h"

namespace vortex::gfx {
namespace {

using testing::error_number_of;
using testing::Pixel;
using testing::PixelSet;

using Rows = std::vector<std::string_view>;

// The pixels reached from (x, y) through horizontal and vertical neighbours not of the border.
PixelSet connected_region(const Screen& screen, int x, int y, std::uint8_t border) {
  const auto colour = [&](int px, int py) { return screen.pixels[py * kScreenWidth + px]; };
  // The start joins the region unchecked, so callers must pass one that is on the screen and not
  // of the border colour.
  PixelSet region{{x, y}};
  std::deque<Pixel> pending{{x, y}};
  while (!pending.empty()) {
    const Pixel p = pending.front();
    pending.pop_front();
    for (const Pixel n :
         {Pixel{p.x + 1, p.y}, Pixel{p.x - 1, p.y}, Pixel{p.x, p.y + 1}, Pixel{p.x, p.y - 1}}) {
      if (n.x < 0 || n.x >= kScreenWidth || n.y < 0 || n.y >= kScreenHeight) continue;
      // region doubles as the visited mark: insert reports false for a pixel already in it, so
      // each pixel is queued once and the search ends.
      if (colour(n.x, n.y) != border && region.insert(n).second) pending.push_back(n);
    }
  }
  return region;
}

class FloodFillTest : public testing::ShapeTest {
 protected:
  // After a fill of a region holding no paint-colour pixel: the region is painted, nothing else
  // changed.
  void expect_region_painted(const Screen& before, const PixelSet& region, std::uint8_t paint) {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const std::uint8_t expected =
            region.contains({x, y}) ? paint : before.pixels[y * kScreenWidth + x];
        // ASSERT leaves this method at the first wrong pixel, so a failed fill gives one message
        // and not thousands; the calling test goes on.
        ASSERT_EQ(at(x, y), expected) << Pixel{x, y};
      }
    }
  }
};

TEST_F(FloodFillTest, StartOnBorderOrOffTheScreenChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  paint_rows(10, 10, {"###", "#.#", "###"});
  const auto before = screen.pixels;
  const std::array<float, 2> starts[] = {{10, 10},    {-1, 50},  {320, 50}, {50, 200},
                                         {50, -0.6f}, {nan, 50}, {50, 1e9f}};
  for (const auto& [x, y] : starts) {
    flood_fill(screen, x, y, 2, 1);
    EXPECT_EQ(screen.pixels, before) << x << ',' << y;
  }
}

struct FillCase {
  const char* name;
  Rows picture;
  int x, y;  // start, relative to the picture
  Rows expected;
};

// Pictures at (10, 10): '#' border colour 1, 'P' paint colour 2, '.' colour 0.
TEST_F(FloodFillTest, SpreadsRunByRun) {
  // The start run is spread from even when already painted; a run met later and found all painted
  // is not, so the open row behind it stays 0. A wider run reaches past the one it was found from:
  // its right part is spread from even when all painted, its left part only when it held an
  // unpainted pixel. One '.' in such a run is enough to carry the fill on.
  const FillCase cases[] = {
      {"start pixel already painted",
       {"#######", "#.....#", "#..P..#", "#.....#", "#######"},
       3,
       2,
       {"#######", "#PPPPP#", "#PPPPP#", "#PPPPP#", "#######"}},
      {"start run already painted",
       {"#######", "#.....#", "#PPPPP#", "#.....#", "#######"},
       3,
       2,
       {"#######", "#PPPPP#", "#PPPPP#", "#PPPPP#", "#######"}},
      {"back from the right part of a wider run",
       {"##########", "#........#", "#..#.....#", "##########"},
       1,
       2,
       {"##########", "#PPPPPPPP#", "#PP#PPPPP#", "##########"}},
      {"back from the right part of a wider run found all painted",
       {"##########", "#PPPPPPPP#", "#...#....#", "##########"},
       2,
       2,
       {"##########", "#PPPPPPPP#", "#PPP#PPPP#", "##########"}},
      {"back from the left part of a wider run",
       {"##########", "#........#", "#.....#..#", "##########"},
       7,
       2,
       {"##########", "#PPPPPPPP#", "#PPPPP#PP#", "##########"}},
      {"maze; diagonal neighbours do not connect",
       {"###########", "#...#.....#", "#.#.#.###.#", "#.#...#.#.#", "#.#####.#.#", "#.......#.#",
        "#####.###.#", "#.#...#...#", "##.########", "###########"},
       1,
       1,
       {"###########", "#PPP#PPPPP#", "#P#P#P###P#", "#P#PPP#P#P#", "#P#####P#P#", "#PPPPPPP#P#",
        "#####P###P#", "#.#PPP#PPP#", "##.########", "###########"}},
      {"a run found all painted is not spread from",
       {"###########", "#.........#", "#.........#", "#PPPPPPPPP#", "#.........#", "###########"},
       5,
       2,
       {"###########", "#PPPPPPPPP#", "#PPPPPPPPP#", "#PPPPPPPPP#", "#.........#", "###########"}},
      {"a run found partly painted is spread from",
       {"###########", "#.........#", "#.........#", "#PPPP.PPPP#", "#.........#", "###########"},
       5,
       2,
       {"###########", "#PPPPPPPPP#", "#PPPPPPPPP#", "#PPPPPPPPP#", "#PPPPPPPPP#", "###########"}},
      {"a left part found all painted is not spread from",
       {"####################", "#PPPPPPPP..........#", "#.......#..........#",
        "####################"},
       14,
       2,
       {"####################", "#PPPPPPPPPPPPPPPPPP#", "#.......#PPPPPPPPPP#",
        "####################"}},
      {"a left part found partly painted is spread from",
       {"####################", "#PPP.PPPP..........#", "#.......#..........#",
        "####################"},
       14,
       2,
       {"####################", "#PPPPPPPPPPPPPPPPPP#", "#PPPPPPP#PPPPPPPPPP#",
        "####################"}},
  };
  for (const FillCase& c : cases) {
    screen.pixels.fill(0);
    paint_rows(10, 10, c.picture);
    flood_fill(screen, static_cast<float>(10 + c.x), static_cast<float>(10 + c.y), 2, 1);
    // The width comes from the first row, so all rows of a picture must be equally long.
    const int width = static_cast<int>(c.picture[0].size());
    const int height = static_cast<int>(c.picture.size());
    EXPECT_EQ(read_rows(10, 10, width, height),
              std::vector<std::string>(c.expected.begin(), c.expected.end()))
        << c.name;
    // The comparison above sees only the picture's rectangle; this loop catches paint that escaped
    // it.
    for (const Pixel& p : lit_pixels()) {
      EXPECT_TRUE(p.x >= 10 && p.x < 10 + width && p.y >= 10 && p.y < 10 + height)
          << c.name << ": painted outside the picture at " << p;
    }
  }
}

TEST_F(FloodFillTest, EyeFillPaintsTheIrisInteriorThenOnlyThePupil) {
  draw_ellipse(screen, 125, 60, 7, 160);
  // Paint and border are the same colour here, so outline and interior become one area of 160.
  flood_fill(screen, 125, 60, 160, 160);
  // The outline's leftmost and rightmost column in each of rows 54 to 66.
  const int left[] = {123, 121, 120, 119, 118, 118, 118, 118, 118, 119, 120, 121, 123};
  PixelSet iris;
  for (int row = 54; row <= 66; ++row) {
    // 250 - left mirrors a column about the centre column 125: 118 gives 132.
    for (int x = left[row - 54]; x <= 250 - left[row - 54]; ++x) iris.insert({x, row});
  }
  EXPECT_EQ(lit_pixels(), iris);

  draw_ellipse(screen, 125, 60, 2, 3);
  // The interior now holds 160 and not 0. It is painted all the same, since only the border colour
  // 3 stops this fill.
  flood_fill(screen, 125, 60, 3, 3);
  PixelSet pupil;  // the radius-2 outline (offsets ±2 by up to ±1) and its 3 × 3 interior
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (std::abs(dx) + std::abs(dy) < 4) pupil.insert({125 + dx, 60 + dy});
    }
  }
  for (const Pixel& p : iris) EXPECT_EQ(at(p.x, p.y), pupil.contains(p) ? 3 : 160) << p;
  EXPECT_EQ(lit_pixels(), iris);
}

TEST_F(FloodFillTest, TubInteriorIsFilledCompletely) {
  draw_ellipse(screen, 155, 120, 60, 120, {std::nullopt, std::nullopt, 0.5f});
  const auto before = std::make_unique<Screen>(screen);
  const PixelSet interior = connected_region(screen, 155, 120, 120);
  // The half axes are 60 and 30, so the full ellipse has an area of about pi * 60 * 30 = 5655.
  ASSERT_GT(interior.size(), 5000u);  // about 120 by 60 pixels, so it did not leak out either
  ASSERT_LT(interior.size(), 6000u);
  flood_fill(screen, 155, 120, 50, 120);
  expect_region_painted(*before, interior, 50);
}

TEST_F(FloodFillTest, RegionWithoutPaintColourIsTheConnectedRegion) {
  std::mt19937 generator(99);
  for (const int percent : {15, 30, 40, 45}) {
    std::uniform_int_distribution<int> chance(0, 99);
    for (auto& pixel : screen.pixels) pixel = chance(generator) < percent ? 1 : 0;
    // On a border pixel the fill would change nothing while connected_region would still count the
    // start, so the start is cleared whatever was drawn there.
    put(160, 100, 0);
    const auto before = std::make_unique<Screen>(screen);
    const PixelSet region = connected_region(screen, 160, 100, 1);
    flood_fill(screen, 160, 100, 5, 1);
    expect_region_painted(*before, region, 5);
  }
}

TEST_F(FloodFillTest, ColourMinusOneIsTextColourAndBorderMinusOneThePaint) {
  struct Case {
    int paint, border, text_colour;
    std::uint8_t outline, filled;
  };
  // As paint, -1 takes text_colour; as border, it takes the resulting paint. 258 and 257 become 2
  // and 1.
  const Case cases[] = {
      {-1, -1, 15, 15, 15},  // text colour bounded by itself
      {-1, 200, 40, 200, 40},
      {258, 257, 15, 1, 2},  // both taken mod 256
  };
  for (const Case& c : cases) {
    screen.pixels.fill(0);
    screen.text_colour = static_cast<std::uint8_t>(c.text_colour);
    for (int i = 10; i <= 20; ++i) {
      for (const Pixel& p : {Pixel{i, 10}, Pixel{i, 20}, Pixel{10, i}, Pixel{20, i}}) {
        put(p.x, p.y, c.outline);
      }
    }
    flood_fill(screen, 15, 15, c.paint, c.border);
    EXPECT_EQ(at(15, 15), c.filled) << c.paint << '/' << c.border;
    // (11, 19) is a corner of the interior, so it shows that the fill spread from the start; (5,
    // 5) lies outside the frame.
    EXPECT_EQ(at(11, 19), c.filled) << c.paint << '/' << c.border;
    EXPECT_EQ(at(5, 5), 0) << c.paint << '/' << c.border << ": leaked";
  }
}

// Every other row has a border pixel in every other column: each row opens 160 short runs.
void paint_sieve(Screen& screen) {
  for (int y = 1; y < kScreenHeight; y += 2) {
    // Even rows stay open from edge to edge and the even columns of odd rows join them, so all
    // open pixels form one region.
    for (int x = 1; x < kScreenWidth; x += 2) screen.pixels[y * kScreenWidth + x] = 1;
  }
}

TEST_F(FloodFillTest, PathologicalPatternCompletesOrReportsError7) {
  paint_sieve(screen);
  const auto before = std::make_unique<Screen>(screen);
  const PixelSet region = connected_region(screen, 160, 100, 1);
  const int error = error_number_of([&] { flood_fill(screen, 160, 100, 5, 1); });
  // Both outcomes are accepted: a finished fill must match the region exactly, and a failed one
  // must report kOutOfMemory, with the pixels painted until then left unchecked.
  if (error == 0) {
    expect_region_painted(*before, region, 5);
  } else {
    EXPECT_EQ(error, kOutOfMemory);
  }
}

TEST_F(FloodFillTest, FullQueueRaisesError7WithoutWritingPastIt) {
  paint_sieve(screen);
  constexpr RunEntry guard{-7, -7, -7, -7};
  std::array<RunEntry, 40> storage;
  storage.fill(guard);
  // The queue owns entries 4 to 35; entries 0 to 3 and 36 to 39 keep the guard value unless a
  // write runs past either end.
  RunQueue queue(std::span<RunEntry>(storage).subspan(4, 32));  // four guards either side
  EXPECT_EQ(error_number_of([&] { flood_fill_with_queue(screen, 160, 100, 5, 1, queue); }),
            kOutOfMemory);
  EXPECT_EQ(queue.size(), 32u);
  for (int i : {0, 1, 2, 3, 36, 37, 38, 39}) EXPECT_EQ(storage[i], guard) << i;
}

TEST(RunQueue, FirstInFirstOutAcrossTheWrap) {
  std::array<RunEntry, 3> storage{};
  RunQueue queue(storage);
  const auto entry = [](int n) { return RunEntry{static_cast<std::int16_t>(n), 0, 1, 1}; };
  int pushed = 0, popped = 0;
  // The rounds push 3 + 2 + 2 + 2 + 2 = 11 entries and pop 10, leaving one for the last loop.
  for (int round = 0; round < 5; ++round) {  // fill up, take two: the ring wraps
    while (queue.size() < 3) queue.push(entry(pushed++));
    // The refused entry 99 must leave the ring as it was; the numbered pops would show it
    // otherwise.
    EXPECT_EQ(error_number_of([&] { queue.push(entry(99)); }), kOutOfMemory);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(queue.pop(), entry(popped++));
  }
  while (!queue.empty()) EXPECT_EQ(queue.pop(), entry(popped++));
  EXPECT_EQ(popped, pushed);
  // The peak is the largest size reached, so it stays 3 after the queue has been emptied.
  EXPECT_EQ(queue.peak_size(), 3u);
}

}  // namespace
}  // namespace vortex::gfx
