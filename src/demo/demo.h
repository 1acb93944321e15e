// What the scenes see: the screen and runtime of one run, with the Escape check made before
// every drawing step and inside every wait.
#pragma once

#include <functional>
#include <string_view>

#include "demo/demo_state.h"
#include "demo/particle_locals.h"
#include "gfx/screen.h"
#include "gfx/shapes.h"
#include "gfx/text.h"
#include "services/runtime.h"

namespace vortex::demo {

class Demo {
 public:
  explicit Demo(services::Runtime& runtime) : rt(runtime), screen(runtime.screen) {}

  services::Runtime& rt;
  gfx::Screen& screen;
  DemoState state;
  // The particle scene's own variables, kept here so that a saved state holds them.
  ParticleLocals particles;

  void escape_trap() { rt.escape_trap(); }

  void set_pixel(float x, float y, int colour) { step(), gfx::set_pixel(screen, x, y, colour); }
  void reset_pixel(float x, float y) { step(), gfx::reset_pixel(screen, x, y); }
  int read_pixel(float x, float y) { return step(), gfx::read_pixel(screen, x, y); }
  void clear_screen() { step(), gfx::clear_screen(screen); }
  void draw_box(float x1, float y1, float x2, float y2, int colour) {
    step(), gfx::draw_box(screen, x1, y1, x2, y2, colour);
  }
  void fill_box(float x1, float y1, float x2, float y2, int colour) {
    step(), gfx::fill_box(screen, x1, y1, x2, y2, colour);
  }
  void draw_line(float x1, float y1, float x2, float y2, int colour) {
    step(), gfx::draw_line(screen, x1, y1, x2, y2, colour);
  }
  void draw_ellipse(float cx, float cy, float radius, int colour,
                    const gfx::EllipseOptions& options = {}) {
    step(), gfx::draw_ellipse(screen, cx, cy, radius, colour, options);
  }
  void flood_fill(float x, float y, int paint, int border) {
    step(), gfx::flood_fill(screen, x, y, paint, border);
  }
  void set_text_colour(int colour) { step(), gfx::set_text_colour(screen, colour); }
  void locate(int row, int column) { step(), gfx::locate(screen, row, column); }
  void print_text(std::string_view text, bool line_end) {
    step(), gfx::print_text(screen, text, line_end);
  }
  void palette_set_write_index(int index) { step(), gfx::palette_set_write_index(screen, index); }
  void palette_write_component(int value) { step(), gfx::palette_write_component(screen, value); }

  float random_unit() { return step(), rt.random.random_unit(); }
  void seed_random(double seed) { step(), rt.random.seed_random(seed); }
  float clock_seconds() { return rt.pacing.clock_seconds(); }
  void wait_next_tick() { step(), rt.pacing.wait_next_tick(); }
  void hold_seconds(int n) { step(), rt.pacing.hold_seconds(n); }
  void wait_next_tick_if(services::TickCondition condition) {
    step(), rt.pacing.wait_next_tick_if(condition, state.frame_counter);
  }
  [[noreturn]] void end_program() { rt.end_program(); }

  // A scene that can resume part-way announces each pass it can resume at, before it runs.
  std::function<void(int pass)> on_pass;
  void pass_begins(int pass) {
    if (on_pass) on_pass(pass);
  }

 private:
  void step() { rt.escape_trap(); }
};

}  // namespace vortex::demo
