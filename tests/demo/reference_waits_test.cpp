// Each scene run on its own, from the state the scenes before it leave, shows at every one of
// its waits the picture of the reference trace at that wait of the whole run: a failure names
// the scene and its first wait that differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "data/reference_trace.h"
#include "demo/demo_fixture.h"
#include "demo/scenes.h"
#include "services/clock.h"

namespace vortex::demo::testing {
namespace {

class CrcAtEveryWait : public services::WaitObserver {
 public:
  void on_wait(services::WaitKind, std::uint64_t, const gfx::Screen& screen) override {
    pixels.push_back(reference::pixels_crc(screen.pixels.data(), screen.pixels.size()));
    palette.push_back(reference::pixels_crc(&screen.palette.entries[0][0], 768));
  }
  void on_end(std::uint64_t, const gfx::Screen& screen) override {
    end_pixels = reference::pixels_crc(screen.pixels.data(), screen.pixels.size());
  }
  std::vector<std::uint32_t> pixels, palette;
  std::uint32_t end_pixels = 0;
};

struct SceneCase {
  const char* name;
  int number;  // 2 to 8, the scene's place in the run
  friend void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }
};

class SceneAgainstReference : public DemoTest, public ::testing::WithParamInterface<SceneCase> {
 protected:
  // What the run has done before the scene that the scene depends on.
  void set_up_before(int scene) {
    switch (scene) {
      case 5:  // the spiral's 1000 values and its counter, the face scene's last picture
        draw_random(1000);
        d.state.frame_counter = 561;
        scene_face(d);
        break;
      case 7:  // the generator after 1000 + 4545 values, before the second seed
        draw_random(5545);
        break;
      case 8:  // the text colour the bath scene leaves; the cursor stands at home
        gfx::set_text_colour(screen, 3);
        break;
      default:  // the spiral, torus, face and bath start on what start-up leaves
        break;
    }
  }

  void run_scene(int scene) {
    switch (scene) {
      case 2:
        return scene_spiral(d);
      case 3:
        return scene_torus(d);
      case 4:
        return scene_face(d);
      case 5:
        return scene_sweeps(d);
      case 6:
        return scene_bath(d);
      case 7:
        return scene_particles(d);
      case 8:
        try {
          scene_finale(d);
        } catch (const services::ProgramEnd&) {
        }
        return;
    }
  }
};

TEST_P(SceneAgainstReference, ShowsTheReferencePictureAtEveryWait) {
  const int scene = GetParam().number;
  set_up_before(scene);
  CrcAtEveryWait crcs;
  runtime.pacing.set_observer(&crcs);
  run_scene(scene);
  runtime.pacing.set_observer(nullptr);

  const std::uint64_t waits = reference::kSceneWaits[static_cast<std::size_t>(scene - 1)];
  ASSERT_EQ(crcs.pixels.size(), waits);
  const std::uint32_t ramp = reference::trace().end.palette_crc;
  for (std::uint64_t k = 1; k <= waits; ++k) {
    ASSERT_EQ(crcs.pixels[k - 1], reference::pixels_crc_at(scene, k))
        << "wait " << k << " of the scene, " << reference::run_wait_number(scene, k)
        << " of the run";
    ASSERT_EQ(crcs.palette[k - 1], ramp) << "wait " << k;
  }
  if (scene == 8) {
    EXPECT_EQ(crcs.end_pixels, reference::trace().end.pixels_crc);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneAgainstReference,
                         ::testing::Values(SceneCase{"spiral", 2}, SceneCase{"torus", 3},
                                           SceneCase{"face", 4}, SceneCase{"sweeps", 5},
                                           SceneCase{"bath", 6}, SceneCase{"particles", 7},
                                           SceneCase{"finale", 8}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vortex::demo::testing
