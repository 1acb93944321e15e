#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "demo/demo_fixture.h"
#include "demo/wait_snapshots.h"
#include "services/clock.h"

namespace vortex::demo::testing {
namespace {

using services::WaitKind;

constexpr int kDrawsBefore = 5545;  // spiral 1000, sweeps 4545
constexpr std::size_t kFallSteps = 450, kRiseSteps = 60;

// Hands the live screen to a test at every wait: the particle scene has too many waits to keep
// a copy of each.
class EveryWait : public services::WaitObserver {
 public:
  using Look = std::function<void(std::size_t index, const gfx::Screen&)>;
  EveryWait(services::Pacing& pacing, Look look) : pacing_(pacing), look_(std::move(look)) {
    pacing_.set_observer(this);
  }
  ~EveryWait() override { pacing_.set_observer(nullptr); }
  EveryWait(const EveryWait&) = delete;
  EveryWait& operator=(const EveryWait&) = delete;

  void on_wait(services::WaitKind, std::uint64_t, const gfx::Screen& screen) override {
    look_(waits_++, screen);
  }
  void on_end(std::uint64_t, const gfx::Screen&) override {}

 private:
  services::Pacing& pacing_;
  Look look_;
  std::size_t waits_ = 0;
};

class ParticlesTest : public DemoTest {
 protected:
  ParticlesTest() { draw_random(kDrawsBefore); }
};

TEST_F(ParticlesTest, ReseedsWith110AndDrawsExactly511500Values) {
  services::Random reference;
  reference.seed_random(150.0);
  for (int i = 0; i < kDrawsBefore; ++i) reference.random_unit();
  reference.seed_random(110.0);
  ASSERT_EQ(reference.state(), 0xC05B8Bu);
  EXPECT_FLOAT_EQ(reference.random_unit(), 0.197145581f);
  EXPECT_FLOAT_EQ(reference.random_unit(), 0.684545338f);
  EXPECT_FLOAT_EQ(reference.random_unit(), 0.185908079f);
  for (int i = 3; i < 511500; ++i) reference.random_unit();

  scene_particles(d);
  EXPECT_EQ(runtime.random.draws(), static_cast<std::uint64_t>(kDrawsBefore + 511500));
  EXPECT_EQ(runtime.random.state(), reference.state());
}

TEST_F(ParticlesTest, WaitsOneTickAfterEachFallAndRiseStep) {
  WaitSnapshots snapshots(d.state);
  runtime.pacing.set_observer(&snapshots);
  scene_particles(d);
  runtime.pacing.set_observer(nullptr);
  EXPECT_EQ(snapshots.kind_at_wait, std::vector<WaitKind>(kFallSteps + kRiseSteps, WaitKind::tick));
}

// The figures are the only pixels in colour 255, the particles are 254, and a particle never
// leaves 255 (a saved -1 put back on the screen) anywhere else.
class ParticleScreensTest : public ParticlesTest {
 protected:
  void SetUp() override {
    EveryWait every_wait(runtime.pacing, [&](std::size_t n, const gfx::Screen& s) {
      if (n == 0) figures = s;
      Census c;
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const int colour = s.pixels[y * 320 + x];
          if (colour == 254) {
            ++c.particles;
            c.lowest_row = std::max(c.lowest_row, y);
            c.settled += y >= 130 ? 1 : 0;
          } else if (colour == 255) {
            c.stray_255 += figures.pixels[y * 320 + x] == 255 ? 0 : 1;
          } else if (colour != 0) {
            ++c.other;
          }
        }
      }
      census.push_back(c);
    });
    scene_particles(d);
  }

  struct Census {
    int particles = 0, settled = 0, lowest_row = -1, stray_255 = 0, other = 0;
  };
  gfx::Screen figures;
  std::vector<Census> census;
};

TEST_F(ParticleScreensTest, FiguresAreDrawnInColour255) {
  const std::array<std::pair<int, int>, 12> on_figures{{{100, 100},
                                                        {70, 80},
                                                        {130, 80},
                                                        {120, 160},
                                                        {80, 160},
                                                        {80, 60},
                                                        {160, 90},
                                                        {190, 80},
                                                        {130, 130},
                                                        {190, 130},
                                                        {145, 160},
                                                        {175, 160}}};
  for (auto [x, y] : on_figures) EXPECT_EQ(figures.pixels[y * 320 + x], 255) << x << "," << y;
  EXPECT_EQ(figures.pixels[100 * 320 + 60], 0);
}

TEST_F(ParticleScreensTest, OnlyParticleAndFigureColoursAndNo255OffTheFigures) {
  ASSERT_EQ(census.size(), kFallSteps + kRiseSteps);
  for (std::size_t n = 0; n < census.size(); ++n) {
    EXPECT_EQ(census[n].stray_255, 0) << "wait " << n;
    EXPECT_EQ(census[n].other, 0) << "wait " << n;
  }
}

// A particle that saved a particle's colour puts back black, so no copies are left behind:
// never more particle pixels than one per particle in the fall, three in the rise.
TEST_F(ParticleScreensTest, ParticlesLeaveNoCopiesOfThemselves) {
  for (std::size_t n = 0; n < census.size(); ++n) {
    EXPECT_LE(census[n].particles, n < kFallSteps ? 500 : 1500) << "wait " << n;
  }
  EXPECT_GT(census.back().particles, 500);  // grown to three pixels
}

TEST_F(ParticleScreensTest, ParticlesStartAboveTheScreenSettleLowThenBurstUp) {
  // After the first fall step a particle is at most 2 pixels below its start of y <= 0.
  EXPECT_LE(census.front().lowest_row, 2);
  const Census& fallen = census[kFallSteps - 1];
  EXPECT_GT(fallen.settled, fallen.particles * 9 / 10);
  const Census& risen = census[kFallSteps + 29];
  EXPECT_LT(risen.settled, risen.particles / 2);
}

}  // namespace
}  // namespace vortex::demo::testing
