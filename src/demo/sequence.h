// The scene sequence by number and name, and the run of it with a hook at each scene start.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "demo/demo.h"

namespace vortex::demo {

// Scene 1 is the opening (start-up and the grey hold), 2 to 8 the seven scenes.
inline constexpr int kSceneCount = 8;
inline constexpr std::array<std::string_view, kSceneCount> kSceneNames = {
    "opening", "spiral", "torus", "face", "sweeps", "bath", "particles", "finale"};

// The ticks of a whole run on the virtual clock, from its start to the finale's end (a test
// holds this to the run).
inline constexpr std::uint64_t kRunTicks = 1887;

// The name of scene 1 to 8.
constexpr std::string_view scene_name(int scene) {
  return kSceneNames[static_cast<std::size_t>(scene - 1)];
}

// The number of a scene given by name; empty when no scene has that name.
constexpr std::optional<int> scene_number(std::string_view name) {
  for (int i = 0; i < kSceneCount; ++i) {
    if (kSceneNames[static_cast<std::size_t>(i)] == name) return i + 1;
  }
  return std::nullopt;
}

// Told the number of each scene as it begins, before its first step.
using SceneHook = std::function<void(int scene)>;

// run_demo with on_scene called as each of the eight scenes begins.
[[noreturn]] void run_sequence(Demo& d, const SceneHook& on_scene);

// A place the run can be resumed from with nothing but what outlives a step (the screen, the
// demo variables, the generator, the clock): the start of a scene, or a pass of a scene that
// announces its passes (Demo::pass_begins; the spiral does).
struct Position {
  int scene = 1;  // 1 to 8
  int pass = 0;   // 0: the scene's start
  bool operator==(const Position&) const = default;
};

// The sequence from a position on, as a whole run goes on from there; on_scene is told the
// scenes that begin (not the one resumed part-way).
[[noreturn]] void run_sequence_from(Demo& d, Position from, const SceneHook& on_scene);

}  // namespace vortex::demo
