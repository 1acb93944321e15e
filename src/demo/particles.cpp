// Particle scene: 500 particles fall and settle around two stick figures, then grow to three
// pixels and burst upward. Each particle keeps the colours it covers and puts them back when
// it moves on; a saved particle colour (254) is put back as black.
#include "demo/particles.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "demo/counted_loop.h"
#include "demo/numeric.h"

namespace vortex::demo {

namespace {

constexpr int kParticleColour = 254;
constexpr int kFigureColour = 255;

using Particles = ParticleLocals;

float single(Extended v) {
  return static_cast<float>(v);
}
float minus_one(float v) {
  return single(ext(v) - 1);
}
std::size_t index_of(float i) {
  return static_cast<std::size_t>(to_int(ext(i)));
}

// A saved colour that is a particle's own is put back as black.
float restored(float colour) {
  return colour == kParticleColour ? 0.0f : colour;
}
int colour_of(float saved) {
  return to_int(ext(saved));
}

// Calls pass(v) for the counted loop v = first to last, step 1.
template <typename Pass>
void counted_loop(float first, float last, Pass pass) {
  const CountedLoop loop{first, last, 1};
  for (float v = loop.from; !loop.done(v); v = loop.next(v)) pass(v);
}

void draw_two_figures(Demo& d) {
  d.draw_ellipse(100, 60, 20, kFigureColour);
  d.draw_line(100, 78, 100, 120, kFigureColour);
  d.draw_line(70, 80, 130, 80, kFigureColour);
  d.draw_line(100, 120, 120, 160, kFigureColour);
  d.draw_line(100, 120, 80, 160, kFigureColour);
  d.draw_ellipse(160, 57, 20, kFigureColour);
  d.draw_line(160, 75, 160, 100, kFigureColour);
  d.draw_line(130, 77, 190, 80, kFigureColour);
  d.draw_line(160, 100, 130, 130, kFigureColour);
  d.draw_line(160, 100, 190, 130, kFigureColour);
  d.draw_line(130, 130, 190, 130, kFigureColour);
  d.draw_line(150, 130, 145, 160, kFigureColour);
  d.draw_line(170, 130, 175, 160, kFigureColour);
}

void set_up(Demo& d, Particles& p) {
  d.seed_random(110.0);
  d.clear_screen();
  counted_loop(1, 500, [&](float i) {
    const std::size_t n = index_of(i);
    p.particle_x[n] = single(ext(d.random_unit()) * 320);
    p.particle_y[n] = single(ext(d.random_unit()) * 300 - 300);
    p.particle_floor[n] = single(ext(d.random_unit()) * 70 + 130);
    p.under_colour[n] = 0;
  });
  draw_two_figures(d);
}

void fall_move(Demo& d, Particles& p, std::size_t n) {
  const float old_x = p.particle_x[n];
  const float old_y = p.particle_y[n];
  float old_under = p.under_colour[n];
  float dx = single(floor_ext(ext(d.random_unit()) * 3) - 1);
  p.particle_y[n] = single(ext(p.particle_y[n]) + floor_ext(ext(d.random_unit()) * 3));
  if (p.particle_y[n] >= p.particle_floor[n]) {
    p.particle_y[n] = p.particle_floor[n];
    dx = 0;
  }
  p.particle_x[n] = single(ext(p.particle_x[n]) + ext(dx));
  p.under_colour[n] = static_cast<float>(d.read_pixel(p.particle_x[n], p.particle_y[n]));
  old_under = restored(old_under);
  d.set_pixel(old_x, old_y, colour_of(old_under));
  d.set_pixel(p.particle_x[n], p.particle_y[n], kParticleColour);
}

// The figures on a cleared screen, and every particle grown to three pixels.
void change_over(Demo& d, Particles& p) {
  d.clear_screen();
  draw_two_figures(d);
  counted_loop(1, 500, [&](float i) {
    const std::size_t n = index_of(i);
    const float x = p.particle_x[n];
    const float y = p.particle_y[n];
    p.left_colour[n] = static_cast<float>(d.read_pixel(minus_one(x), y));
    p.above_colour[n] = static_cast<float>(d.read_pixel(x, minus_one(y)));
    d.set_pixel(minus_one(x), y, kParticleColour);
    d.set_pixel(x, y, kParticleColour);
    d.set_pixel(x, minus_one(y), kParticleColour);
  });
}

// s = 10 - k/7, formed afresh in each expression and never stored.
Extended rise_speed(float k) {
  return 10 - ext(k) / 7;
}

void rise_move(Demo& d, Particles& p, std::size_t n, float k) {
  const float old_x = p.particle_x[n];
  const float old_y = p.particle_y[n];
  float old_under = p.under_colour[n];
  float old_left = p.left_colour[n];
  float old_above = p.above_colour[n];
  float dx = single(floor_ext(ext(d.random_unit()) * 4) - 2);
  p.particle_y[n] =
      single((ext(p.particle_y[n]) - floor_ext(ext(d.random_unit()) * rise_speed(k))) + 1);
  if (p.particle_y[n] >= p.particle_floor[n]) {
    p.particle_y[n] = p.particle_floor[n];
    dx = 0;
  }
  p.particle_x[n] = single(ext(p.particle_x[n]) + rise_speed(k) * ext(dx));
  const float x = p.particle_x[n];
  const float y = p.particle_y[n];
  p.under_colour[n] = static_cast<float>(d.read_pixel(x, y));
  p.left_colour[n] = static_cast<float>(d.read_pixel(minus_one(x), y));
  p.above_colour[n] = static_cast<float>(d.read_pixel(x, minus_one(y)));
  old_under = restored(old_under);
  old_left = restored(old_left);
  old_above = restored(old_above);
  d.set_pixel(old_x, old_y, colour_of(old_under));
  d.set_pixel(minus_one(old_x), old_y, colour_of(old_left));
  d.set_pixel(old_x, minus_one(old_y), colour_of(old_above));
  d.set_pixel(x, y, kParticleColour);
  d.set_pixel(minus_one(x), y, kParticleColour);
  d.set_pixel(x, minus_one(y), kParticleColour);
}

}  // namespace

void scene_particles(Demo& d, int first_pass) {
  Particles& p = d.particles;
  // Resumed part-way, the particles, the screen and the generator are as the passes before
  // left them.
  if (first_pass == 0) set_up(d, p);
  if (first_pass <= kFallPasses) {
    counted_loop(static_cast<float>(std::max(first_pass, 1)), kFallPasses, [&](float pass) {
      d.pass_begins(static_cast<int>(pass));
      counted_loop(1, 500, [&](float i) { fall_move(d, p, index_of(i)); });
      d.wait_next_tick();
    });
    change_over(d, p);
  }
  const int first_rise = std::max(first_pass - kFallPasses, 1);
  counted_loop(static_cast<float>(first_rise), 60, [&](float k) {
    d.pass_begins(kFallPasses + static_cast<int>(k));
    counted_loop(1, 500, [&](float i) { rise_move(d, p, index_of(i), k); });
    d.wait_next_tick();
  });
}

}  // namespace vortex::demo
