// Start-up, the opening and the order of the scenes.
#include <cstdint>

#include "demo/numeric.h"
#include "demo/scenes.h"
#include "demo/sequence.h"
#include "gfx/screen.h"
#include "services/key_trap.h"

namespace vortex::demo {

namespace {

// Escape with Shift, Ctrl and Alt clear, in each state of Num Lock and Caps Lock.
struct TrapPattern {
  int slot;
  std::uint8_t flags;
};
constexpr TrapPattern kEscapePatterns[] = {{15, 0x00},
                                           {16, services::kNumLock},
                                           {17, services::kCapsLock},
                                           {18, services::kNumLock | services::kCapsLock}};

// Entry i becomes (floor(i/8), floor(i/4), floor(i/4)), written through the DAC protocol.
void load_palette_ramp(Demo& d) {
  d.palette_set_write_index(0);
  for (float i = 0.0f; !(i > 255.0f); i = static_cast<float>(ext(i) + 1)) {
    d.palette_write_component(to_int(floor_ext(ext(i) / 8)));
    d.palette_write_component(to_int(floor_ext(ext(i) / 4)));
    d.palette_write_component(to_int(floor_ext(ext(i) / 4)));
  }
}

void notify(const SceneHook& on_scene, int scene) {
  if (on_scene) on_scene(scene);
}

}  // namespace

void arm_escape_trap(Demo& d) {
  services::KeyTrap& trap = d.rt.trap;
  for (const TrapPattern& p : kEscapePatterns) {
    d.escape_trap();
    trap.define_trap_key(p.slot, p.flags, services::kEscapeScanCode);
  }
  for (const TrapPattern& p : kEscapePatterns) {
    d.escape_trap();
    trap.set_trap_handler(p.slot, [&d] { d.end_program(); });
  }
  for (const TrapPattern& p : kEscapePatterns) {
    d.escape_trap();
    trap.enable_trap_key(p.slot);
  }
}

void start_up(Demo& d) {
  d.seed_random(150.0);
  d.escape_trap();
  gfx::enter_graphics_mode(d.screen);
  d.escape_trap();
  d.state.pi = 3.1415927f;
  arm_escape_trap(d);
  // The far corner lies beyond the last pixel and is clipped: the whole screen, grey
  // through the default palette.
  d.fill_box(0, 0, 320, 200, 7);
  d.hold_seconds(4);
  load_palette_ramp(d);
  d.clear_screen();
}

void run_sequence(Demo& d, const SceneHook& on_scene) {
  run_sequence_from(d, Position{}, on_scene);
}

void run_sequence_from(Demo& d, Position from, const SceneHook& on_scene) {
  for (int scene = from.scene; scene <= kSceneCount; ++scene) {
    const bool resumed = scene == from.scene && from.pass > 0;
    if (!resumed) notify(on_scene, scene);
    switch (scene) {
      case 1:
        start_up(d);
        break;
      case 2:
        scene_spiral(d, resumed ? from.pass : 0);
        break;
      case 3:
        scene_torus(d);
        break;
      case 4:
        scene_face(d);
        break;
      case 5:
        scene_sweeps(d);
        break;
      case 6:
        scene_bath(d);
        break;
      case 7:
        scene_particles(d);
        break;
      default:
        scene_finale(d);
    }
  }
  d.end_program();  // not reached: the finale ends the program
}

void run_demo(Demo& d) {
  run_sequence(d, nullptr);
}

}  // namespace vortex::demo
