#include "demo/face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "demo/demo_fixture.h"
#include "demo/wait_snapshots.h"
#include "gfx/shapes.h"
#include "services/clock.h"

namespace vortex::demo::testing {
namespace {

using namespace face;

using Point = std::pair<int, int>;

// The on-screen pixels of a box outline with pixel corners (x1, y1)-(x2, y2).
std::set<Point> outline(int x1, int y1, int x2, int y2) {
  std::set<Point> pixels;
  auto add = [&](int x, int y) {
    if (x >= 0 && x < gfx::kScreenWidth && y >= 0 && y < gfx::kScreenHeight) pixels.insert({x, y});
  };
  for (int x = x1; x <= x2; ++x) add(x, y1), add(x, y2);
  for (int y = y1; y <= y2; ++y) add(x1, y), add(x2, y);
  return pixels;
}

// ---------------------------------------------------------------------------------------
// draw_face

// Row spans of the radius-7 iris circle around (125, 60): the ring pixels and all between.
struct IrisRow {
  int y, left, right;
};
constexpr IrisRow kIrisRows[] = {{54, 123, 127}, {55, 121, 129}, {56, 120, 130}, {57, 119, 131},
                                 {58, 118, 132}, {59, 118, 132}, {60, 118, 132}, {61, 118, 132},
                                 {62, 118, 132}, {63, 119, 131}, {64, 120, 130}, {65, 121, 129},
                                 {66, 123, 127}};

// The 36 pixels of the radius-7 circle around (125, 60) with the default aspect.
std::vector<Point> iris_circle(int dx) {
  std::vector<Point> pixels;
  auto column = [&](int x, std::initializer_list<int> rows) {
    for (int y : rows) pixels.push_back({x + dx, y});
  };
  for (int x : {118, 132}) column(x, {58, 59, 60, 61, 62});
  for (int x : {119, 131}) column(x, {57, 63});
  for (int x : {120, 130}) column(x, {56, 64});
  for (int x : {121, 122, 128, 129}) column(x, {55, 65});
  for (int x = 123; x <= 127; ++x) column(x, {54, 66});
  return pixels;
}

bool in_pupil(int dx, int dy) {
  return std::abs(dx) <= 2 && std::abs(dy) <= 2 && !(std::abs(dx) == 2 && std::abs(dy) == 2);
}

class DrawFaceTest : public DemoTest {
 protected:
  void SetUp() override {
    gfx::fill_box(screen, 0, 0, 320, 200, 99);
    draw_face(d);
  }
};

TEST_F(DrawFaceTest, PaintsEverythingButTheFaceBlack) {
  std::set<int> colours(screen.pixels.begin(), screen.pixels.end());
  EXPECT_EQ(colours, (std::set<int>{0, 3, 160}));

  // The same picture as on a screen that was black already.
  const Pixels over_junk = screen.pixels;
  gfx::clear_screen(screen);
  draw_face(d);
  EXPECT_EQ(screen.pixels, over_junk);
}

TEST_F(DrawFaceTest, HeadAndTheTwoLowerArcs) {
  // Head: radius 90, aspect 1.01 narrows it to 89 across.
  for (auto [x, y] : {Point{160, 10}, Point{160, 190}, Point{71, 100}, Point{249, 100}}) {
    EXPECT_EQ(pixel(x, y), 160) << x << "," << y;
  }
  // Outer arc: from its left end through its bottom to its right end, nothing above.
  for (auto [x, y] : {Point{88, 100}, Point{232, 100}, Point{160, 173}}) {
    EXPECT_EQ(pixel(x, y), 160) << x << "," << y;
  }
  EXPECT_EQ(pixel(160, 27), 0);
  // Inner arc: radius 70, aspect 0.82 gives a vertical radius of 57.
  EXPECT_EQ(pixel(160, 157), 160);
  EXPECT_EQ(pixel(160, 43), 0);
}

TEST_F(DrawFaceTest, NoseIsATriangleOutlineWithItsTipAt160By80) {
  auto nose_pixels = [&](int y) {
    int n = 0;
    for (int x = 130; x <= 190; ++x) n += pixel(x, y) == 160;
    return n;
  };
  EXPECT_EQ(pixel(160, 80), 160);
  EXPECT_EQ(nose_pixels(80), 1);
  for (int y = 81; y <= 106; ++y) EXPECT_EQ(nose_pixels(y), 2) << "row " << y;
  for (int x = 140; x <= 180; ++x) EXPECT_EQ(pixel(x, 107), 160) << "column " << x;
  EXPECT_EQ(pixel(139, 107), 0);
  EXPECT_EQ(pixel(181, 107), 0);
}

TEST_F(DrawFaceTest, EyesHaveOutlineFilledIrisAndBlackPupil) {
  for (int dx : {0, 70}) {
    const int cx = 125 + dx;
    for (auto [x, y] : {Point{cx - 20, 60}, Point{cx + 20, 60}, Point{cx, 54}, Point{cx, 66}}) {
      EXPECT_EQ(pixel(x, y), 160) << x << "," << y;
    }
    for (auto [x, y] : iris_circle(dx)) EXPECT_EQ(pixel(x, y), 160) << x << "," << y;
    for (const IrisRow& row : kIrisRows) {
      for (int x = row.left + dx; x <= row.right + dx; ++x) {
        EXPECT_EQ(pixel(x, row.y), in_pupil(x - cx, row.y - 60) ? 3 : 160) << x << "," << row.y;
      }
    }
    // The fill stays inside the iris: between iris and outline the eye is black.
    for (int x : {cx - 15, cx - 8, cx + 8, cx + 15}) EXPECT_EQ(pixel(x, 60), 0) << x;
  }
  EXPECT_EQ(std::count(screen.pixels.begin(), screen.pixels.end(), 3), 2 * 21);
}

// ---------------------------------------------------------------------------------------
// The corner boxes

struct BoxRow {
  int i;
  int erase[4];
  int box[4];
  int colour;
};
constexpr BoxRow kBoxTable[] = {
    {1, {225, 150, 300, 200}, {226, 150, 299, 200}, 53},
    {2, {226, 150, 299, 200}, {227, 151, 298, 199}, 56},
    {3, {227, 150, 298, 200}, {228, 152, 297, 198}, 59},
    {4, {228, 151, 297, 199}, {229, 152, 296, 198}, 62},
    {5, {229, 152, 296, 198}, {230, 152, 295, 198}, 65},
    {31, {255, 164, 270, 186}, {256, 166, 269, 184}, 143},
};

int to_pixel(float v) {
  return static_cast<int>(std::nearbyint(v));
}

TEST(CornerBoxPassTest, CornersRoundToThePixelsOfTheTable) {
  for (const BoxRow& row : kBoxTable) {
    const CornerBoxPass pass = corner_box_pass(static_cast<float>(row.i));
    const BoxCorners& e = pass.erase;
    const BoxCorners& b = pass.box;
    EXPECT_EQ((std::vector{to_pixel(e.x1), to_pixel(e.y1), to_pixel(e.x2), to_pixel(e.y2)}),
              (std::vector<int>(row.erase, row.erase + 4)))
        << "erase box " << row.i;
    EXPECT_EQ((std::vector{to_pixel(b.x1), to_pixel(b.y1), to_pixel(b.x2), to_pixel(b.y2)}),
              (std::vector<int>(row.box, row.box + 4)))
        << "box " << row.i;
    EXPECT_EQ(pass.colour, row.colour) << "box " << row.i;
  }
}

// ---------------------------------------------------------------------------------------
// Blink loops

struct BlinkRow {
  int passes;
  double last_a;     // as written, to the digits given
  double tolerance;  // half a unit of its last digit
};
constexpr BlinkRow kBlinkTable[] = {
    {36, 0.02000006, 5e-9}, {32, 0.29900008, 5e-9}, {71, 0.02000011, 5e-9},
    {57, 0.29999986, 5e-9}, {29, 0.02000001, 5e-9}, {29, 0.29999998, 5e-9},
};

std::vector<float> aspects_of(const CountedLoop& loop) {
  std::vector<float> values;
  for (float a = loop.from; !loop.done(a); a = loop.next(a)) values.push_back(a);
  return values;
}

TEST(BlinkLoopsTest, PassCountsAndLastAspectsFollowSingleArithmetic) {
  for (std::size_t k = 0; k < kBlinkLoops.size(); ++k) {
    const std::vector<float> a = aspects_of(kBlinkLoops[k].aspect);
    ASSERT_EQ(a.size(), static_cast<std::size_t>(kBlinkTable[k].passes)) << "loop " << k + 1;
    EXPECT_NEAR(a.back(), kBlinkTable[k].last_a, kBlinkTable[k].tolerance) << "loop " << k + 1;
  }
}

int aspect_factor(float aspect) {
  return static_cast<int>(std::nearbyint(256.0L * aspect));
}

TEST(BlinkLoopsTest, EachEraseOutlineFallsOnTheOutlineOfThePassBefore) {
  for (const BlinkLoop& loop : kBlinkLoops) {
    const std::vector<float> a = aspects_of(loop.aspect);
    for (std::size_t p = 1; p < a.size(); ++p) {
      const float erase = static_cast<float>(static_cast<long double>(a[p]) + loop.erase_offset);
      EXPECT_EQ(aspect_factor(erase), aspect_factor(a[p - 1])) << "pass " << p + 1;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The scene, watched at every wait

// Waits of the scene: 31 box passes, the six blink loops, then the hold.
constexpr int kBoxPasses = 31;
constexpr int kLoopPasses[] = {36, 32, 71, 57, 29, 29};

class SceneFaceTest : public DemoTest {
 protected:
  void SetUp() override {
    runtime.pacing.set_observer(&waits);
    scene_face(d);
    runtime.pacing.set_observer(nullptr);
    int start = kBoxPasses;
    for (int k = 0; k < 6; ++k) first_pass[k] = start, start += kLoopPasses[k];
  }

  // The screen at wait w, counted from 0.
  const Pixels& at(int w) const { return waits.screens.at(static_cast<std::uint64_t>(w) + 1); }
  // The pixels around an eye: its outline, and every iris and pupil the blinks draw.
  static std::vector<std::uint8_t> eye(const Pixels& picture, int cx) {
    std::vector<std::uint8_t> region;
    for (int y = 50; y <= 70; ++y) {
      for (int x = cx - 21; x <= cx + 21; ++x) region.push_back(pixel_of(picture, x, y));
    }
    return region;
  }
  // A closed eye: its outline flattened onto row 60.
  static bool flat(const Pixels& picture, int cx) {
    for (int x = cx - 20; x <= cx + 20; ++x) {
      if (pixel_of(picture, x, 60) != 160) return false;
    }
    return true;
  }
  int last_pass(int k) const { return first_pass[k] + kLoopPasses[k] - 1; }

  static std::set<std::uint64_t> every_wait() {
    std::set<std::uint64_t> numbers;
    for (std::uint64_t n = 1; n <= 286; ++n) numbers.insert(n);
    return numbers;
  }

  WaitSnapshots waits{d.state, every_wait()};
  int first_pass[6] = {};
};

TEST_F(SceneFaceTest, WaitsOncePerBoxAndBlinkPassThenHoldsThreeSeconds) {
  const std::vector<services::WaitKind>& kinds = waits.kind_at_wait;
  ASSERT_EQ(kinds.size(), 31u + 254u + 1u);
  for (std::size_t w = 0; w + 1 < kinds.size(); ++w) {
    EXPECT_EQ(kinds[w], services::WaitKind::tick) << "wait " << w;
  }
  EXPECT_EQ(kinds.back(), services::WaitKind::hold);
  const std::uint64_t hold_start = waits.ticks_at_wait.back();
  EXPECT_EQ(hold_start, 285u);  // each tick wait lasts one tick on the headless host
  const double end = static_cast<double>(services::clock_value(hold_start)) + 3;
  EXPECT_GE(services::clock_value(host.tick_count()), end);
  EXPECT_LT(services::clock_value(host.tick_count() - 1), end);
  EXPECT_EQ(d.state.frame_counter, 0.0f);
}

TEST_F(SceneFaceTest, EachBoxPassErasesAndDrawsTheBoxesOfTheTable) {
  for (const BoxRow& row : kBoxTable) {
    const Pixels& p = at(row.i - 1);
    const std::set<Point> box = outline(row.box[0], row.box[1], row.box[2], row.box[3]);
    for (auto [x, y] : box) EXPECT_EQ(pixel_of(p, x, y), row.colour) << "box " << row.i;
    for (auto [x, y] : outline(row.erase[0], row.erase[1], row.erase[2], row.erase[3])) {
      if (!box.count({x, y})) {
        EXPECT_EQ(pixel_of(p, x, y), 0) << "erase " << row.i;
      }
    }
  }
}

TEST_F(SceneFaceTest, BoxPassesLeaveBox31AndTheTopAndBottomOfBox30) {
  std::set<Point> expected = outline(256, 166, 269, 184);
  for (int x = 256; x <= 269; ++x) expected.insert({x, 165}), expected.insert({x, 185});
  const Pixels& end = screen.pixels;
  for (const Pixels* p : {&at(kBoxPasses - 1), &end}) {
    std::set<Point> boxes;
    for (int y = 0; y < gfx::kScreenHeight; ++y) {
      for (int x = 0; x < gfx::kScreenWidth; ++x) {
        const int c = pixel_of(*p, x, y);
        if (c != 0 && c != 3 && c != 160) boxes.insert({x, y});
      }
    }
    EXPECT_EQ(boxes, expected);
    for (auto [x, y] : expected) {
      EXPECT_EQ(pixel_of(*p, x, y), y == 165 || y == 185 ? 140 : 143) << x << "," << y;
    }
  }
}

TEST_F(SceneFaceTest, ClosingLoopsEndFlatAndTheOpeningLoopsStartWithABlackPupil) {
  const std::vector<std::pair<int, std::vector<int>>> closing = {
      {0, {195}}, {2, {125}}, {4, {125, 195}}};
  for (const auto& [k, eyes] : closing) {
    for (int cx : eyes) {
      EXPECT_TRUE(flat(at(last_pass(k)), cx)) << "loop " << k + 1 << ", eye " << cx;
      EXPECT_EQ(pixel_of(at(first_pass[k + 1]), cx, 60), 0) << "loop " << k + 2 << ", " << cx;
    }
  }
}

// The first pass of an opening loop erases at an aspect (0.011, 0.015, 0.01) where nothing
// was drawn, and its outline, iris and pupil are all still flat (aspects 0.02 and 0.04 give
// vertical radii of 0): all that changes on the closed eye is the pupil's row, black from
// cx - 3 to cx + 3.
TEST_F(SceneFaceTest, FirstPassOfAnOpeningLoopOnlyBlackensThePupilRow) {
  const std::vector<std::pair<int, std::vector<int>>> opening = {
      {1, {195}}, {3, {125}}, {5, {125, 195}}};
  for (const auto& [k, eyes] : opening) {
    std::set<Point> changed;
    const Pixels& before = at(first_pass[k] - 1);
    const Pixels& after = at(first_pass[k]);
    for (int y = 0; y < gfx::kScreenHeight; ++y) {
      for (int x = 0; x < gfx::kScreenWidth; ++x) {
        if (pixel_of(before, x, y) != pixel_of(after, x, y)) changed.insert({x, y});
      }
    }
    std::set<Point> pupils;
    for (int cx : eyes) {
      for (int x = cx - 3; x <= cx + 3; ++x) pupils.insert({x, 60});
    }
    EXPECT_EQ(changed, pupils) << "loop " << k + 1;
    for (auto [x, y] : pupils) EXPECT_EQ(pixel_of(after, x, y), 0) << "loop " << k + 1;
  }
}

// Every ellipse of an eye is centred on it and the fills start at its centre, so at every
// wait each eye is its own mirror image left to right and top to bottom.
TEST_F(SceneFaceTest, BothEyesStaySymmetricAboutTheirCentres) {
  for (int w = 0; w < kBoxPasses + 254; ++w) {
    for (int cx : {125, 195}) {
      const Pixels& p = at(w);
      for (int y = 50; y <= 70; ++y) {
        for (int x = cx - 21; x <= cx + 21; ++x) {
          ASSERT_EQ(pixel_of(p, x, y), pixel_of(p, 2 * cx - x, y))
              << "wait " << w << ": (" << x << ", " << y << ") left to right";
          ASSERT_EQ(pixel_of(p, x, y), pixel_of(p, x, 120 - y))
              << "wait " << w << ": (" << x << ", " << y << ") top to bottom";
        }
      }
    }
  }
}

TEST_F(SceneFaceTest, EachEyeChangesOnlyInTheLoopsThatNameIt) {
  const auto left_face = eye(at(0), 125);
  // The left eye is untouched until loop 3, whose first pass redraws its outline in place.
  for (int w = 0; w <= first_pass[2]; ++w) EXPECT_EQ(eye(at(w), 125), left_face) << "wait " << w;
  EXPECT_NE(eye(at(first_pass[2] + 1), 125), left_face);
  // The right eye opens until the end of loop 2, then rests through loops 3 and 4.
  const auto right_open = eye(at(last_pass(1)), 195);
  EXPECT_NE(eye(at(last_pass(1) - 1), 195), right_open);
  for (int w = last_pass(1); w <= last_pass(3); ++w) {
    EXPECT_EQ(eye(at(w), 195), right_open) << "wait " << w;
  }
  EXPECT_NE(eye(at(first_pass[4] + 1), 195), right_open);
  // Loop 4 opens the left eye up to its last pass.
  EXPECT_NE(eye(at(last_pass(3) - 1), 125), eye(at(last_pass(3)), 125));
  EXPECT_EQ(waits.kind_at_wait.size() - 1, static_cast<std::size_t>(last_pass(5) + 1));
}

}  // namespace
}  // namespace vortex::demo::testing
