// Start-up and the opening: the grey hold, then the palette ramp.
#include "demo/opening.h"

#include <cstdint>

#include "demo/numeric.h"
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

}  // namespace vortex::demo
