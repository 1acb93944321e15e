// The table of scenes, and the run of the sequence with a hook at each scene start.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "demo/demo.h"
#include "demo/scenes.h"

namespace vortex::demo {

// One scene of the sequence: its number, the name the command line and the reports know it
// by, and how it is played, from its start or (for a scene that announces its passes,
// Demo::pass_begins) from a pass on.
struct Scene {
  int number;
  std::string_view name;
  void (*play)(Demo& d);
  void (*resume)(Demo& d, int pass) = nullptr;
};

// The sequence in order. Scene 1 is the opening (start-up and the grey hold), 2 to 8 the seven
// scenes; the finale ends the program.
inline constexpr std::array<Scene, 8> kScenes{{
    {1, "opening", start_up},
    {2, "spiral", [](Demo& d) { scene_spiral(d); }, scene_spiral},
    {3, "torus", [](Demo& d) { scene_torus(d); }, scene_torus},
    {4, "face", scene_face},
    {5, "sweeps", scene_sweeps},
    {6, "bath", scene_bath},
    {7, "particles", [](Demo& d) { scene_particles(d); }, scene_particles},
    {8, "finale", scene_finale},
}};
inline constexpr int kSceneCount = static_cast<int>(kScenes.size());

// The ticks of a whole run on the virtual clock, from its start to the finale's end (a test
// holds this to the run).
inline constexpr std::uint64_t kRunTicks = 1887;
// The tick at which each scene begins in a whole run on the virtual clock (a test holds this to
// the run), so that a stretch named by scenes is checked before anything runs.
inline constexpr std::array<std::uint64_t, 8> kSceneStartTicks{0,   73,   486,  656,
                                                               996, 1053, 1229, 1739};

// Scene 1 to kSceneCount.
constexpr const Scene& scene(int number) {
  return kScenes[static_cast<std::size_t>(number - 1)];
}

// The name of scene 1 to kSceneCount.
constexpr std::string_view scene_name(int number) {
  return scene(number).name;
}

// The number of a scene given by name; empty when no scene has that name.
constexpr std::optional<int> scene_number(std::string_view name) {
  for (const Scene& s : kScenes) {
    if (s.name == name) return s.number;
  }
  return std::nullopt;
}

// Told the number of each scene as it begins, before its first step.
using SceneHook = std::function<void(int scene)>;

// run_demo with on_scene called as each scene begins.
[[noreturn]] void run_sequence(Demo& d, const SceneHook& on_scene);

// A place the run can be resumed from with nothing but what outlives a step (the screen, the
// demo variables, the generator, the clock): the start of a scene, or a pass of a scene that
// announces its passes (Demo::pass_begins; the spiral does).
struct Position {
  int scene = 1;  // 1 to kSceneCount
  int pass = 0;   // 0: the scene's start
  bool operator==(const Position&) const = default;
};

// The sequence from a position on, as a whole run goes on from there; on_scene is told the
// scenes that begin (not the one resumed part-way).
[[noreturn]] void run_sequence_from(Demo& d, Position from, const SceneHook& on_scene);

}  // namespace vortex::demo
