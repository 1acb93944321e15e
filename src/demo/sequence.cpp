// The scenes of the table, one after another.
#include "demo/sequence.h"

namespace vortex::demo {

void run_sequence(Demo& d, const SceneHook& on_scene) {
  run_sequence_from(d, Position{}, on_scene);
}

void run_sequence_from(Demo& d, Position from, const SceneHook& on_scene) {
  for (int number = from.scene; number <= kSceneCount; ++number) {
    const Scene& s = scene(number);
    if (number == from.scene && from.pass > 0) {
      s.resume(d, from.pass);
      continue;
    }
    if (on_scene) on_scene(number);
    s.play(d);
  }
  d.end_program();  // not reached: the finale ends the program
}

void run_demo(Demo& d) {
  run_sequence(d, nullptr);
}

}  // namespace vortex::demo
