#include "demo/torus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    ASSERT_EQ(pixel_of(shown, 160, 100), origin_colour(distance_of_frame(k))) << "frame " << k;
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

// The frames as the steps of the scene give them, on a screen of their own: the ring-major
// points of the tables, then per frame and point the erase at the previous distance, the turns
// about x, y and z, and the point drawn in its shade; x is rounded, y floored, then rounded.
class TorusFrames {
 public:
  TorusFrames() {
    for (int i = 0; i <= 1024; ++i) {
      cos_[i] = torus::table_cosine(static_cast<float>(i), kPi);
      sin_[i] = torus::table_sine(static_cast<float>(i), kPi);
    }
    int n = 0;
    for (int a = 0; a <= 1023; a += 32) {
      for (int b = 0; b <= 1023; b += 64, ++n) {
        const long double ring = static_cast<long double>(cos_[b]) * 50 + 100;
        x_[n] = static_cast<float>(cos_[a] * ring);
        y_[n] = static_cast<float>(sin_[b] * 50.0L);
        z_[n] = static_cast<float>(sin_[a] * ring);
      }
    }
  }

  const Pixels& next_frame() {
    top_row = gfx::kScreenHeight, bottom_row = -1;
    const float previous = distance_;
    distance_ = torus::frame_distance(sin_[static_cast<int>(phase_)]);
    phase_ = torus::next_phase(phase_);
    const long double c = cos_[3], s = sin_[3];
    for (int n = 0; n < 1024; ++n) {
      plot(n, previous, 0);
      float y0 = y_[n], z0 = z_[n];
      y_[n] = static_cast<float>(y0 * c - z0 * s);
      z_[n] = static_cast<float>(y0 * s + z0 * c);
      float x0 = x_[n];
      z0 = z_[n];
      x_[n] = static_cast<float>(x0 * c + z0 * s);
      z_[n] = static_cast<float>(-x0 * s + z0 * c);
      x0 = x_[n], y0 = y_[n];
      x_[n] = static_cast<float>(x0 * c + y0 * s);
      y_[n] = static_cast<float>(-x0 * s + y0 * c);
      const long row = plot(n, distance_,
                            static_cast<int>(std::nearbyint(torus::depth_shade(z_[n], distance_))));
      top_row = std::min(top_row, row), bottom_row = std::max(bottom_row, row);
    }
    return pixels_;
  }

  // The rows reached by the points drawn in the last frame, on the screen or off it.
  long top_row = 0, bottom_row = 0;

 private:
  // Plots point n as seen from the distance; returns its row, on the screen or not.
  long plot(int n, float distance, int colour) {
    const float f = static_cast<float>(256.0L / (static_cast<long double>(z_[n]) + distance));
    const float x = static_cast<float>(static_cast<long double>(x_[n]) * f + 160);
    const float y = static_cast<float>(std::floor(static_cast<long double>(y_[n]) * f + 100));
    const long column = std::lrint(x), row = std::lrint(y);
    if (column >= 0 && column < gfx::kScreenWidth && row >= 0 && row < gfx::kScreenHeight) {
      pixels_[static_cast<std::size_t>(row * gfx::kScreenWidth + column)] =
          static_cast<std::uint8_t>(colour);
    }
    return row;
  }

  std::array<float, 1025> cos_{}, sin_{};
  std::array<float, 1024> x_{}, y_{}, z_{};  // indices 512 to 1023 stay at the origin
  float phase_ = 0, distance_ = 1000;
  Pixels pixels_{};
};

TEST_F(TorusScene, FramesAreTheRotatedTorusInPerspective) {
  // The first frames, the nearest (rows clipped above and below) and farthest, and the last.
  const std::set<std::uint64_t> checked = {1, 2, 3, 26, 78, 170};
  run(checked);
  TorusFrames model;
  for (std::uint64_t k = 1; k <= kFrames; ++k) {
    const Pixels& expected = model.next_frame();
    if (checked.count(k) != 0) {
      EXPECT_TRUE(recorder->screens.at(k) == expected) << "frame " << k;
    }
    // No point reaches beyond rows -48 and 248 (radius 150 seen from 300); in the nearest
    // frames points fall below row 199, and in the second approach above row 0, and are clipped.
    EXPECT_GE(model.top_row, -48) << "frame " << k;
    EXPECT_LE(model.bottom_row, 248) << "frame " << k;
    if (k == 26 || k == 27 || (k >= 128 && k <= 130)) {
      EXPECT_GT(model.bottom_row, 199) << "frame " << k;
      EXPECT_EQ(model.top_row < 0, k >= 128) << "frame " << k;
    }
  }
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
