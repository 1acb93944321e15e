#include "demo/torus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "demo/demo_fixture.h"
#include "demo/wait_snapshots.h"

namespace vortex::demo::testing {
namespace {

constexpr float kPi = 3.1415927f;
constexpr int kFrames = 170;

// Frame k uses phase 10 * (k - 1) MOD 1024.
float phase_of_frame(int k) {
  return static_cast<float>((10 * (k - 1)) % 1024);
}

float distance_of_frame(int k) {
  return torus::frame_distance(torus::table_sine(phase_of_frame(k), kPi));
}

// The same from the formula alone, in double precision: floor(600 - sin(2 pi phase / 1024)
// * 300). Single rounding of the sine could only move the floor at phases 0 and 256, whose
// sines are exactly 0 and 1.
int distance_by_hand(int k) {
  const double phase = (10 * (k - 1)) % 1024;
  return static_cast<int>(std::floor(600.0 - std::sin(2.0 * M_PI * phase / 1024.0) * 300.0));
}

// The colour at depth 0 (the points left at the origin): 255 - distance^2 * 0.000512,
// rounded, 0 once negative.
int origin_colour(float distance) {
  const double shade = 255.0 - static_cast<double>(distance) * distance * 0.000512;
  return shade < 0.0 ? 0 : static_cast<int>(std::nearbyint(shade));
}

TEST(TorusTables, QuarterTurnEntriesAreExact) {
  EXPECT_EQ(torus::table_sine(0.0f, kPi), 0.0f);
  EXPECT_EQ(torus::table_cosine(0.0f, kPi), 1.0f);
  EXPECT_EQ(torus::table_sine(256.0f, kPi), 1.0f);
  EXPECT_NEAR(torus::table_cosine(512.0f, kPi), -1.0f, 1e-7);
  EXPECT_NEAR(torus::table_sine(3.0f, kPi), std::sin(3.0 * 2.0 * M_PI / 1024.0), 1e-7);
}

TEST(TorusTables, TheArgumentIsNotRoundedToSingle) {
  // 10 * pi * 2 / 1024 rounded to a single first would give a sine of 0x1.f656eap-5.
  EXPECT_EQ(torus::table_sine(10.0f, kPi), 0x1.f656e8p-5f);
}

TEST(TorusPhase, AdvancesBy10AndWrapsModulo1024) {
  struct Case {
    float phase;
    float next;
  };
  for (const Case& c : {Case{0, 10}, Case{1010, 1020}, Case{1020, 6}, Case{1014, 0}, Case{6, 16}}) {
    EXPECT_EQ(torus::next_phase(c.phase), c.next) << c.phase;
  }
  float phase = 0.0f;
  for (int k = 1; k <= kFrames; ++k) {
    ASSERT_EQ(phase, phase_of_frame(k)) << "frame " << k;
    phase = torus::next_phase(phase);
  }
}

TEST(TorusDistance, SwingsFrom600In300To899AndBack) {
  struct Case {
    int frame;
    float distance;
  };
  const std::vector<Case> cases = {{1, 600},   {2, 581},  {3, 563},  {4, 545},   {5, 527},
                                   {6, 509},   {26, 300}, {27, 300}, {128, 300}, {129, 300},
                                   {130, 300}, {77, 899}, {78, 899}, {79, 899},  {170, 843}};
  for (const Case& c : cases) EXPECT_EQ(distance_of_frame(c.frame), c.distance) << c.frame;

  std::set<int> nearest, farthest;
  for (int k = 1; k <= kFrames; ++k) {
    const float distance = distance_of_frame(k);
    EXPECT_GE(distance, 300.0f);
    EXPECT_LE(distance, 899.0f);
    if (distance == 300.0f) nearest.insert(k);
    if (distance == 899.0f) farthest.insert(k);
  }
  EXPECT_EQ(nearest, (std::set<int>{26, 27, 128, 129, 130}));
  for (int k = 1; k <= kFrames; ++k) {
    EXPECT_EQ(distance_of_frame(k), static_cast<float>(distance_by_hand(k))) << "frame " << k;
  }
  EXPECT_EQ(farthest, (std::set<int>{77, 78, 79}));
}

TEST(TorusShade, DarkensWithDepthAndStopsAtBlack) {
  EXPECT_EQ(std::nearbyint(torus::depth_shade(0.0f, 600.0f)), 71.0f);
  EXPECT_EQ(std::nearbyint(torus::depth_shade(0.0f, 300.0f)), 209.0f);
  EXPECT_EQ(std::nearbyint(torus::depth_shade(0.0f, 705.0f)), 1.0f);
  EXPECT_EQ(torus::depth_shade(0.0f, 706.0f), 0.0f);
  EXPECT_EQ(torus::depth_shade(250.0f, 899.0f), 0.0f);
  // The nearest any point comes: z + distance = 150.
  EXPECT_NEAR(torus::depth_shade(-150.0f, 300.0f), 243.48f, 1e-4);
  // Depth is z + distance: the sum, not either alone.
  EXPECT_EQ(torus::depth_shade(-100.0f, 700.0f), torus::depth_shade(0.0f, 600.0f));
}

class TorusScene : public DemoTest {
 protected:
  // Runs the scene on a screen that the spiral has left dirty.
  void run(std::set<std::uint64_t> keep = {}) {
    screen.pixels.fill(255);
    recorder = std::make_unique<WaitSnapshots>(d.state, std::move(keep));
    runtime.pacing.set_observer(recorder.get());
    ticks_before = host.tick_count();
    waits = waits_during([&] { scene_torus(d); });
    runtime.pacing.set_observer(nullptr);
  }

  std::unique_ptr<WaitSnapshots> recorder;
  std::uint64_t ticks_before = 0;
  std::uint64_t waits = 0;
};

TEST_F(TorusScene, Runs170FramesOfOneTickEach) {
  run();
  EXPECT_EQ(waits, 170u);
  EXPECT_EQ(host.tick_count() - ticks_before, 170u);
  EXPECT_EQ(screen.text_colour, 255);
  EXPECT_EQ(d.state.frame_counter, 0.0f);
}

TEST_F(TorusScene, CentrePixelShowsTheOriginPointsEachFrame) {
  std::set<std::uint64_t> keep;
  for (int k = 1; k <= kFrames; ++k) keep.insert(static_cast<std::uint64_t>(k));
  run(keep);
  for (int k = 1; k <= kFrames; ++k) {
    const Pixels& shown = recorder->screens.at(static_cast<std::uint64_t>(k));
    ASSERT_EQ(pixel_of(shown, 160, 100), origin_colour(static_cast<float>(distance_by_hand(k))))
        << "frame " << k;
  }
  EXPECT_EQ(pixel_of(recorder->screens.at(1), 160, 100), 71);
  EXPECT_EQ(pixel_of(recorder->screens.at(26), 160, 100), 209);
  EXPECT_EQ(pixel_of(recorder->screens.at(78), 160, 100), 0);
}

int lit_pixels(const Pixels& shown) {
  return static_cast<int>(
      std::count_if(shown.begin(), shown.end(), [](std::uint8_t c) { return c != 0; }));
}

TEST_F(TorusScene, EachFrameErasesThePreviousOne) {
  std::set<std::uint64_t> keep;
  for (int k = 1; k <= kFrames; ++k) keep.insert(static_cast<std::uint64_t>(k));
  run(keep);
  for (int k = 1; k <= kFrames; ++k) {
    // At most the 512 torus points and the centre: no trail of earlier frames.
    ASSERT_LE(lit_pixels(recorder->screens.at(static_cast<std::uint64_t>(k))), 513)
        << "frame " << k;
  }
  EXPECT_GT(lit_pixels(recorder->screens.at(1)), 0);
  EXPECT_GT(lit_pixels(recorder->screens.at(26)), 0);
}

TEST_F(TorusScene, FarthestFramesAreDrawnAllInBlack) {
  run({77, 78, 79});
  // At distance 899 every point lies deeper than 706, where the shade reaches 0.
  for (std::uint64_t k : {77u, 78u, 79u}) EXPECT_EQ(lit_pixels(recorder->screens.at(k)), 0) << k;
}

TEST_F(TorusScene, NoPointProjectsBeyondTheNearestReach) {
  std::set<std::uint64_t> keep;
  for (int k = 1; k <= kFrames; ++k) keep.insert(static_cast<std::uint64_t>(k));
  run(keep);
  // Radius 150 seen from distance 300 at most: 256 * tan(30 degrees) = 147.8 from the centre.
  for (int k = 1; k <= kFrames; ++k) {
    const Pixels& shown = recorder->screens.at(static_cast<std::uint64_t>(k));
    for (int y = 0; y < gfx::kScreenHeight; ++y) {
      for (int x = 0; x < gfx::kScreenWidth; ++x) {
        if (pixel_of(shown, x, y) == 0) continue;
        ASSERT_GE(x, 12) << "frame " << k;
        ASSERT_LE(x, 308) << "frame " << k;
      }
    }
  }
}

// Point 0 is the ring's outer point on the x axis, (150, 0, 0). Frame 1 turns it by
// t = 3/1024 of a turn about x (no change), y and z, with c = cos t = 0.99983058 and
// s = sin t = 0.01840672: x = 150 c^2 = 149.9492, y = -150 c s = -2.76054, z = -150 s =
// -2.76101. Seen from distance 600, f = 256 / 597.239 = 0.428639: column 149.9492 f + 160 =
// 224.27, row floor(-2.76054 f + 100) = 98, shade 255 - 597.239^2 * 0.000512 = 72.37.
TEST_F(TorusScene, FirstFrameDrawsTheOuterPointOfTheXAxisWhereWorkedOutByHand) {
  run({1});
  EXPECT_EQ(pixel_of(recorder->screens.at(1), 224, 98), 72);
}

TEST_F(TorusScene, LeavesTheUnusedIndicesAtTheOriginAndKeepsTheTorusShape) {
  run();
  for (std::size_t n = 512; n <= 1024; ++n) {
    ASSERT_EQ(d.state.point_x[n], 0.0f) << n;
    ASSERT_EQ(d.state.point_y[n], 0.0f) << n;
    ASSERT_EQ(d.state.point_z[n], 0.0f) << n;
  }
  // Rotation keeps every generated point between the tube's inner and outer edge.
  for (std::size_t n = 0; n < 512; ++n) {
    const double r = std::hypot(d.state.point_x[n], d.state.point_y[n], d.state.point_z[n]);
    EXPECT_GE(r, 50.0 - 0.01) << n;
    EXPECT_LE(r, 150.0 + 0.01) << n;
  }
}

}  // namespace
}  // namespace vortex::demo::testing
