#include "demo/spiral.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/demo_fixture.h"
#include "demo/wait_snapshots.h"
#include "services/random.h"

namespace vortex::demo::testing {
namespace {

constexpr float kPi = 3.1415927f;

TEST(SpiralTurn, LimitAndStepAreTheSinglesOfThreePiAndPiOver200) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(spiral::turn_limit(kPi)), 0x4116CBE4u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(spiral::turn_step(kPi)), 0x3C80ADFDu);
}

TEST(SpiralTurn, CounterResetsUpToPass40Only) {
  EXPECT_TRUE(spiral::counter_resets(kPi, 0.0f));
  EXPECT_TRUE(spiral::counter_resets(kPi, 0.6126108f));    // pass 40
  EXPECT_FALSE(spiral::counter_resets(kPi, 0.62831873f));  // pass 41, just above pi / 5
}

TEST(SpiralTurn, AtAngleZeroAPointLiesOnRow100AtItsRadiusFromTheCentre) {
  EXPECT_EQ(spiral::point_screen_y(100.0f, 1.0f, 0.0f), 100.0f);
  EXPECT_NEAR(spiral::point_screen_x(100.0f, 0.0f, 0.0f), 260.0f, 1e-4);
  EXPECT_NEAR(spiral::point_screen_x(100.0f, kPi, 0.0f), 60.0f, 1e-4);
  // After a quarter turn from angle 0 the vertical offset is radius * 0.1 * angle.
  const float quarter = kPi / 2.0f;
  EXPECT_NEAR(spiral::point_screen_y(50.0f, 0.0f, quarter), 100.0f + 50.0f * 0.1f * quarter, 1e-4);
}

TEST(SpiralTurn, TheAngleSumIsNotRoundedAndTheTenthIsASingle) {
  // Start angle 6 at the angle of pass 301: 6 + 4.7123904 is not a single. Rounding the sum
  // would give x 132.05864 and y 54.753002; 0.1 taken as a double would give y 54.753010.
  const float angle = 0x1.2d97cep+2f;
  ASSERT_NE(static_cast<double>(6.0f + angle), 6.0 + static_cast<double>(angle));
  EXPECT_EQ(spiral::point_screen_x(100.0f, 6.0f, angle), 0x1.081ep+7f);    // 132.05859
  EXPECT_EQ(spiral::point_screen_y(100.0f, 6.0f, angle), 0x1.b60628p+5f);  // 54.753006
}

class SpiralScene : public DemoTest {
 protected:
  // Runs the scene, keeping the screen at the given wait numbers.
  void run(std::set<std::uint64_t> keep = {}) {
    recorder = std::make_unique<WaitSnapshots>(d.state, std::move(keep));
    runtime.pacing.set_observer(recorder.get());
    ticks_before = host.tick_count();
    draws_before = runtime.random.draws();
    waits = waits_during([&] { scene_spiral(d); });
    runtime.pacing.set_observer(nullptr);
  }

  std::unique_ptr<WaitSnapshots> recorder;
  std::uint64_t ticks_before = 0;
  std::uint64_t draws_before = 0;
  std::uint64_t waits = 0;
};

TEST_F(SpiralScene, MakesExactly600PassesAndLeavesTheCounterAt561) {
  run();
  EXPECT_EQ(waits, 600u);
  EXPECT_EQ(d.state.frame_counter, 561.0f);
  EXPECT_EQ(screen.text_colour, 0);
}

TEST_F(SpiralScene, CounterStaysAt1ForFortyPassesThenCountsPMinus39) {
  run();
  ASSERT_EQ(recorder->frame_counter_at_wait.size(), 600u);
  for (int p = 1; p <= 600; ++p) {
    const float expected = p <= 40 ? 1.0f : static_cast<float>(p - 39);
    ASSERT_EQ(recorder->frame_counter_at_wait[p - 1], expected) << "pass " << p;
  }
}

TEST_F(SpiralScene, PassesWhoseCounterIsNotAMultipleOf3WaitOneTick) {
  run();
  const std::vector<std::uint64_t>& t = recorder->ticks_at_wait;
  ASSERT_EQ(t.size(), 600u);
  int waiting_passes = 0;
  for (std::size_t p = 0; p < t.size(); ++p) {
    const std::uint64_t end = p + 1 < t.size() ? t[p + 1] : host.tick_count();
    const std::uint64_t advanced = end - t[p];
    const int fc = static_cast<int>(recorder->frame_counter_at_wait[p]);
    EXPECT_EQ(advanced, fc % 3 != 0 ? 1u : 0u) << "pass " << p + 1;
    if (advanced != 0) ++waiting_passes;
  }
  EXPECT_EQ(waiting_passes, 413);
  EXPECT_EQ(host.tick_count() - ticks_before, 413u);
}

TEST_F(SpiralScene, DrawsExactlyTheFirst1000Values) {
  run();
  EXPECT_EQ(runtime.random.draws() - draws_before, 1000u);
  // The generator's own recurrence, stepped 1000 times from the seeded state.
  std::uint32_t x = 8413696;
  for (int i = 0; i < 1000; ++i) x = (x * 16598013u + 12820163u) & 0xFFFFFFu;
  EXPECT_EQ(runtime.random.state(), x);
  // The sweeps' 4545 values and the second seed then give the particles' known state.
  draw_random(4545);
  runtime.random.seed_random(110.0);
  EXPECT_EQ(runtime.random.state(), 12606347u);
}

TEST_F(SpiralScene, FirstPassIsAHorizontalLineOnRow100) {
  run({1});
  const Pixels& first = recorder->screens.at(1);
  int lit = 0;
  for (int y = 0; y < gfx::kScreenHeight; ++y) {
    for (int x = 0; x < gfx::kScreenWidth; ++x) {
      const int colour = pixel_of(first, x, y);
      if (colour == 0) continue;
      ++lit;
      EXPECT_EQ(colour, 255);
      EXPECT_EQ(y, 100) << "x " << x;
      EXPECT_GE(x, 60);
      EXPECT_LE(x, 260);
    }
  }
  EXPECT_GT(lit, 100);
  // Point 1: angle 0.290905178 * 2 * pi and radius 0.683601022 * 100, values 1 and 2.
  const double x1 = 68.3601022 * std::cos(0.290905178 * 2.0 * 3.14159274) + 160.0;
  EXPECT_EQ(pixel_of(first, static_cast<int>(std::lround(x1)), 100), 255);
}

// Where the 500 points stand in pass p, worked out in double precision from the generator's
// first 1000 values (point i's angle 2 pi r, then its radius 100 r) and the turning angle of
// pass p, (p - 1) pi / 200: x = radius cos(start + angle) + 160, y = sin(start + angle) *
// radius * 0.1 * angle + 100.
std::vector<std::pair<double, double>> points_of_pass(int p) {
  services::Random random;
  random.seed_random(150.0);
  const double pi = 3.14159274101257;  // the single nearest to pi
  const double angle = (p - 1) * (pi / 200.0);
  std::vector<std::pair<double, double>> points;
  for (int i = 1; i <= 500; ++i) {
    const double start = random.random_unit() * 2.0 * pi;
    const double radius = random.random_unit() * 100.0;
    points.push_back({radius * std::cos(start + angle) + 160.0,
                      std::sin(start + angle) * radius * 0.1 * angle + 100.0});
  }
  return points;
}

// Each pass erases every point where the pass before drew it: away from the poem, every lit
// pixel lies within a pixel of where some point of this pass stands, and most points are lit
// (a point erased right after a lower one was drawn on the same pixel takes it along).
TEST_F(SpiralScene, EachPassLeavesOnlyItsOwnPoints) {
  // Before the first word (pass 70) and after the last one has gone black (pass 310).
  const std::vector<int> passes = {2, 3, 41, 69, 312, 450, 600};
  run(std::set<std::uint64_t>(passes.begin(), passes.end()));
  for (int p : passes) {
    const auto points = points_of_pass(p);
    std::array<bool, gfx::kPixelCount> near{};
    int lit_points = 0;
    for (const auto& [x, y] : points) {
      // Every point lies on the screen: x from 60 to 260, y from 5.9 to 194.1.
      ASSERT_TRUE(x >= 59.5 && x <= 260.5 && y >= 5.5 && y <= 194.5) << "pass " << p;
      const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
      for (int ny = cy - 1; ny <= cy + 1; ++ny) {
        for (int nx = cx - 1; nx <= cx + 1; ++nx)
          near[static_cast<std::size_t>(ny * 320 + nx)] = true;
      }
      lit_points += pixel_of(recorder->screens.at(static_cast<std::uint64_t>(p)), cx, cy) == 255;
    }
    const Pixels& shown = recorder->screens.at(static_cast<std::uint64_t>(p));
    for (int i = 0; i < gfx::kPixelCount; ++i) {
      if (shown[static_cast<std::size_t>(i)] == 0) continue;
      ASSERT_EQ(shown[static_cast<std::size_t>(i)], 255) << "pass " << p;
      ASSERT_TRUE(near[static_cast<std::size_t>(i)])
          << "pass " << p << ": (" << i % 320 << ", " << i / 320 << ") is no point of the pass";
    }
    // While the swarm is still nearly a line many points share pixels and wipe each other.
    EXPECT_GT(lit_points, 250) << "pass " << p;
  }
}

struct ShownWord {
  int row;
  int column;
  std::string_view text;
  int colour;
};

struct PoemCheckpoint {
  int pass;  // the poem of this pass, seen when the next pass waits
  std::vector<ShownWord> words;
};

// Each word's colour follows its window: 8 * fc - offset fading in, (end - fc) * 8 fading
// out, the word left as it was printed last outside its windows. The words checked lie
// beyond the swarm's vertical reach at that pass.
const std::vector<PoemCheckpoint> kPoemCheckpoints = {
    {70, {{3, 10, "FORSAKEN", 8}}},
    {99, {{3, 10, "FORSAKEN", 240}, {4, 20, "BY", 40}}},
    {139, {{3, 10, "FORSAKEN", 240}, {4, 20, "BY", 240}, {6, 26, "DESTINY,", 240}}},
    {170,
     {{3, 10, "FORSAKEN", 160},
      {4, 20, "BY", 160},
      {6, 26, "DESTINY,", 160},
      {18, 2, "FORSAKEN", 8}}},
    {190,
     {{3, 10, "FORSAKEN", 0}, {4, 20, "BY", 0}, {6, 26, "DESTINY,", 0}, {18, 2, "FORSAKEN", 168}}},
    {224,
     {{18, 2, "FORSAKEN", 240},
      {19, 13, "BY", 240},
      {20, 8, "MY", 120},
      {21, 4, "OWN", 40},
      {3, 10, "FORSAKEN", 0}}},
    {269, {{20, 8, "MY", 240}, {21, 4, "OWN", 240}, {20, 16, "MIND", 240}}},
    {281, {{20, 8, "MY", 232}, {21, 4, "OWN", 232}, {20, 16, "MIND", 232}}},
    {310, {{20, 8, "MY", 0}, {21, 4, "OWN", 0}, {20, 16, "MIND", 0}}},
};

TEST_F(SpiralScene, PoemWordsFadeInAndOutAtTheirCells) {
  std::set<std::uint64_t> keep;
  for (const PoemCheckpoint& c : kPoemCheckpoints)
    keep.insert(static_cast<std::uint64_t>(c.pass + 1));
  run(keep);
  for (const PoemCheckpoint& c : kPoemCheckpoints) {
    const Pixels& shown = recorder->screens.at(static_cast<std::uint64_t>(c.pass + 1));
    for (const ShownWord& w : c.words) {
      EXPECT_TRUE(shows_text(shown, w.row, w.column, w.text, w.colour)) << "after pass " << c.pass;
    }
  }
}

TEST_F(SpiralScene, NoWordBeforePass70) {
  run({70});
  const Pixels& shown = recorder->screens.at(70);
  for (int y = 0; y < 8 * 22; ++y) {
    for (int x = 0; x < gfx::kScreenWidth; ++x) {
      const int colour = pixel_of(shown, x, y);
      ASSERT_TRUE(colour == 0 || colour == 255) << "(" << x << ", " << y << ")";
    }
  }
}

}  // namespace
}  // namespace vortex::demo::testing
