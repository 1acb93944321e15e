/*
 * Checks the sweeps in two stages: the loop, aspect and rounding helpers by themselves, then the
 * scene run as a whole. The fixture first brings the random stream, frame counter and screen to
 * where the earlier scenes leave them, then runs the scene under a recorder that keeps the
 * picture, counter and tick at each wait. The tests only read those records. Expected random items
 * come from a second generator stepped to the same place in the stream, so a change in the number
 * or order of draws shows up as a wrong picture.
 */
#include "demo/sweeps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "demo/demo_fixture.h"
#include "demo/wait_snapshots.h"
#include "services/random.h"

namespace vortex::demo::testing {
namespace {

using namespace sweeps;

constexpr double kUnit = 1.0 / 16777216.0;  // 2^-24, the step of random_unit

// Walks the loop through its own from, done and next, so each value carries the single-precision
// error of the additions before it. A value computed as pass * 0.01 would differ.
std::vector<float> sweep_aspects() {
  std::vector<float> values;
  for (float a = kSweepLoop.from; !kSweepLoop.done(a); a = kSweepLoop.next(a)) values.push_back(a);
  return values;
}

// The step is the single just under 0.01, and a hundred additions reach only 0.99999934. The value
// after that, 1.0099994, is the one that ends the loop.
TEST(SweepLoopTest, MakesExactly101PassesEndingJustBelowOne) {
  const std::vector<float> a = sweep_aspects();
  ASSERT_EQ(a.size(), 101u);
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_NEAR(a[1], 0.0099999998, 5e-11);
  EXPECT_NEAR(a[2], 0.0199999996, 5e-11);
  EXPECT_NEAR(a.back(), 0.99999934, 5e-9);
  EXPECT_NEAR(kSweepLoop.next(a.back()), 1.0099994, 5e-8);
}

TEST(EdgeAspectTest, SweepsOneToThreeUseTheAspectItself) {
  for (int s = 0; s < 3; ++s) {
    for (int e = 0; e < kSweeps[s].ellipse_count; ++e) {
      for (float a : sweep_aspects()) EXPECT_EQ(edge_aspect(kSweeps[s].ellipses[e], a), a);
    }
  }
}

TEST(EdgeAspectTest, SweepFourNarrowsTheRightEllipseFromPass78) {
  const Sweep& sweep = kSweeps[3];
  const EdgeEllipse& bottom = sweep.ellipses[0];
  const EdgeEllipse& right = sweep.ellipses[1];
  ASSERT_EQ(right.cx, 320.0f);
  const std::vector<float> a = sweep_aspects();
  std::size_t first_above_one = a.size();
  for (std::size_t p = 0; p < a.size(); ++p) {
    if (first_above_one == a.size() && edge_aspect(right, a[p]) > 1.0f) first_above_one = p;
    EXPECT_LE(edge_aspect(bottom, a[p]), 0.8f);
  }
  // The index is zero-based, hence the + 1. If no aspect exceeded one, the index would still be
  // 101, and this assertion stops the test before a[101] is read.
  ASSERT_EQ(first_above_one + 1, 78u);
  EXPECT_NEAR(a[first_above_one], 0.76999956, 5e-9);
  EXPECT_NEAR(edge_aspect(right, a[first_above_one]), 1.0009995, 5e-8);
  EXPECT_NEAR(edge_aspect(right, a.back()), 1.2999991, 5e-8);
}

TEST(RandomItemTest, ColourIsTheProductRoundedStraightToTheNearestInteger) {
  struct Case {
    std::uint32_t m;  // r = m / 2^24
    int colour;
  };
  const Case cases[] = {
      {0, 0},          {32896, 0},  // r * 255 just below 0.5
      {32897, 1},                   // just above
      {8388608, 128},               // r = 0.5: 127.5, a tie, goes to the even 128
      {8520194, 129},               // 129.5 - 2^-23: a single would round it up to the tie 129.5
      {16744320, 255},              // just above 254.5
      {16744319, 254},              // just below
      {16777215, 255},              // the largest value
  };
  for (const Case& c : cases) {
    // Every m is below 2^24, so the cast to single is exact and the only rounding under test is
    // the one inside random_colour.
    EXPECT_EQ(random_colour(static_cast<float>(c.m * kUnit)), c.colour) << c.m;
  }
}

// Singles near 131 lie 2^-16 apart, so a shortfall of 2^-18 is under half a step and disappears.
// Colours differ: their product must not pass through a single first.
TEST(RandomItemTest, CoordinateIsTheProductRoundedToSingle) {
  // 6894387 / 2^24 * 320 = 131.5 - 2^-18, which is 131.5 as a single.
  EXPECT_EQ(random_coordinate(static_cast<float>(6894387 * kUnit), 320), 131.5f);
  EXPECT_EQ(random_coordinate(0.5f, 200), 100.0f);
}

// ---------------------------------------------------------------------------------------
// The scene, after the spiral's 1000 values and the face scene

constexpr int kPassesPerSweep = 101;
// Five values for each random item: 3, 2, 1 and 3 items a pass. Over 101 passes that makes 101 *
// 45 = 4545 draws.
constexpr int kValuesPerPass[] = {15, 10, 5, 15};

class SceneSweepsTest : public DemoTest {
 protected:
  // The order matters: the 1000 draws and counter 561 are the spiral's legacy, and the observer is
  // attached only after the face scene, so that wait 1 is the first sweep's first pass.
  void SetUp() override {
    draw_random(1000);
    d.state.frame_counter = 561;
    draw_face(d);
    face = screen.pixels;
    scene_face(d);
    after_face = screen.pixels;
    draws_before = runtime.random.draws();
    runtime.pacing.set_observer(&waits);
    ticks_before = host.tick_count();
    scene_sweeps(d);
    runtime.pacing.set_observer(nullptr);
  }

  Pixels face{}, after_face{};
  std::uint64_t draws_before = 0, ticks_before = 0;
  // Wait numbers start at 1, while the recorder's per-wait vectors are indexed from 0.
  static std::set<std::uint64_t> every_pass() {
    std::set<std::uint64_t> numbers;
    for (std::uint64_t w = 1; w <= 4 * kPassesPerSweep; ++w) numbers.insert(w);
    return numbers;
  }

  // The screen at wait w, counted from 1.
  WaitSnapshots waits{d.state, every_pass()};
};

TEST_F(SceneSweepsTest, Counts404PassesFrom562To965) {
  ASSERT_EQ(waits.kind_at_wait.size(), 4u * kPassesPerSweep);
  for (std::size_t w = 0; w < waits.kind_at_wait.size(); ++w) {
    EXPECT_EQ(waits.kind_at_wait[w], services::WaitKind::tick_if);
    EXPECT_EQ(waits.frame_counter_at_wait[w], 562.0f + static_cast<float>(w)) << "wait " << w;
  }
  EXPECT_EQ(d.state.frame_counter, 965.0f);
}

TEST_F(SceneSweepsTest, Draws4545ValuesLeavingTheLowByteTheParticlesNeed) {
  EXPECT_EQ(runtime.random.draws() - draws_before, 4545u);
  // Seeding keeps the low byte of the state, here 0x8B, so the result depends on the draws made
  // before it. That byte repeats every 256 draws, which is why the count is also checked directly.
  runtime.random.seed_random(110.0);
  EXPECT_EQ(runtime.random.state(), 0xC05B8Bu);
  EXPECT_EQ(runtime.random.random_unit(), static_cast<float>(3307554 * kUnit));
}

TEST_F(SceneSweepsTest, OnlyPassesOnMultiplesOfSevenWaitForATick) {
  int waited[4] = {};
  const std::vector<std::uint64_t>& at = waits.ticks_at_wait;
  ASSERT_EQ(at.size(), 4u * kPassesPerSweep);
  for (std::size_t w = 0; w < at.size(); ++w) {
    // A wait is recorded before its tick passes, so its cost is the gap to the next record, or to
    // the host's final count for the last one. Frame 567 is the first multiple of 7, at index 5.
    const std::uint64_t ticks = (w + 1 < at.size() ? at[w + 1] : host.tick_count()) - at[w];
    const float frame = waits.frame_counter_at_wait[w];
    EXPECT_EQ(ticks, static_cast<int>(frame) % 7 == 0 ? 1u : 0u) << "frame " << frame;
    waited[w / kPassesPerSweep] += static_cast<int>(ticks);
  }
  EXPECT_EQ(std::vector<int>(waited, waited + 4), (std::vector<int>{14, 15, 14, 14}));
  EXPECT_EQ(host.tick_count() - ticks_before, 57u);
}

struct Item {
  int x1, y1, x2, y2, colour;
  // Takes the corners in either order and includes the edges. For a line this is its whole
  // bounding box, more than the line itself covers.
  bool covers(int x, int y) const {
    return x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
           y <= std::max(y1, y2);
  }
};

// Rounding can give a coordinate equal to its range: 319.6 becomes 320, one past the last column.
bool on_screen(int x, int y) {
  return x >= 0 && x < gfx::kScreenWidth && y >= 0 && y < gfx::kScreenHeight;
}

// What each sweep draws, as the scene is described: the ranges of the random items' two
// points, whether the two ellipses in colour 60 grow, and whether the items are boxes.
struct SweepItems {
  int count;
  float x1_range, y1_range, x2_range, y2_range;
  bool growing, boxes;
};
constexpr SweepItems kDescribed[] = {
    {3, 320, 200, 320, 200, false, false},
    {2, 160, 200, 320, 100, false, false},
    {1, 160, 100, 320, 100, true, false},
    {3, 320, 200, 320, 100, true, true},
};

// The random items of the first pass of a sweep, from a generator of our own: the values
// before it, then five per item in the order x1, y1, x2, y2, colour.
std::vector<Item> first_pass_items(int sweep) {
  services::Random random;
  random.seed_random(150.0);
  int before = 1000;
  for (int s = 0; s < sweep; ++s) before += kPassesPerSweep * kValuesPerPass[s];
  // Skips to the sweep's first value: for index 2 that is 1000 + 1515 + 1010 = 3525 draws.
  for (int n = 0; n < before; ++n) random.random_unit();
  const SweepItems& table = kDescribed[sweep];
  // Rounds twice, to single and then to the nearest integer with ties to even. 131.5 - 2^-18
  // becomes 131.5 and then 132, where rounding once would give 131.
  auto coordinate = [&](float range) {
    return static_cast<int>(
        std::nearbyint(static_cast<float>(static_cast<double>(random.random_unit()) * range)));
  };
  std::vector<Item> items;
  for (int n = 0; n < table.count; ++n) {
    Item item{};
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order.
    item.x1 = coordinate(table.x1_range);
    item.y1 = coordinate(table.y1_range);
    item.x2 = coordinate(table.x2_range);
    item.y2 = coordinate(table.y2_range);
    item.colour = static_cast<int>(std::nearbyint(random.random_unit() * 255.0));
    items.push_back(item);
  }
  return items;
}

struct Segment {
  int cx, cy;  // a black ellipse of radius 100 at aspect 0: row cy, columns cx - 100 to cx + 100
};
const std::vector<Segment> kFlatEllipses[] = {
    {{160, 0}, {160, 200}, {0, 100}, {320, 100}},
    {{160, 0}, {0, 100}},
    {{160, 0}, {0, 100}},
    {{160, 200}, {320, 100}},
};

TEST_F(SceneSweepsTest, FirstPassOfEachSweepDrawsFlatEllipsesAndItsItemsOverTheStartPicture) {
  for (int sweep = 0; sweep < 4; ++sweep) {
    SCOPED_TRACE(::testing::Message() << "sweep " << sweep + 1);
    // The first sweep draws over what the face scene left; each later one starts again from the
    // plain face.
    const Pixels& start = sweep == 0 ? after_face : face;
    const Pixels& p = waits.screens.at(static_cast<std::uint64_t>(sweep) * kPassesPerSweep + 1);
    const std::vector<Item> items = first_pass_items(sweep);
    auto under_items = [&](int x, int y, std::size_t from) {
      for (std::size_t j = from; j < items.size(); ++j) {
        if (items[j].covers(x, y)) return true;
      }
      return false;
    };
    auto flat = [&](int x, int y) {
      for (const Segment& s : kFlatEllipses[sweep]) {
        if (y == s.cy && x >= s.cx - 100 && x <= s.cx + 100) return true;
      }
      return false;
    };
    auto growing = [&](int x, int y) {
      return kDescribed[sweep].growing && ((x == 50 && y == 50) || (x == 200 && y == 150));
    };

    for (int y = 0; y < gfx::kScreenHeight; ++y) {
      for (int x = 0; x < gfx::kScreenWidth; ++x) {
        const int c = pixel_of(p, x, y);
        // Pixels inside an item's box are skipped, since which of them a line lights is not worked
        // out here. The item loop below checks the ends instead.
        if (under_items(x, y, 0)) continue;
        if (growing(x, y)) {
          EXPECT_EQ(c, 60) << x << "," << y;
        } else if (flat(x, y)) {
          EXPECT_EQ(c, 0) << x << "," << y;
        } else {
          EXPECT_EQ(c, pixel_of(start, x, y)) << x << "," << y;
        }
      }
    }
    int ends_seen = 0;
    for (std::size_t j = 0; j < items.size(); ++j) {
      const Item& it = items[j];
      std::vector<std::pair<int, int>> ends = {{it.x1, it.y1}, {it.x2, it.y2}};
      if (kDescribed[sweep].boxes) ends.insert(ends.end(), {{it.x1, it.y2}, {it.x2, it.y1}});
      for (auto [x, y] : ends) {
        // An end may be hidden by a later item, so it is checked only outside the boxes of items j
        // + 1 onwards.
        if (!on_screen(x, y) || under_items(x, y, j + 1)) continue;
        EXPECT_EQ(pixel_of(p, x, y), it.colour) << "item " << j << " at " << x << "," << y;
        ++ends_seen;
      }
    }
    // Fails if every end was skipped, when the loop above would have checked nothing.
    EXPECT_GT(ends_seen, 0);
  }
}

}  // namespace
}  // namespace vortex::demo::testing
