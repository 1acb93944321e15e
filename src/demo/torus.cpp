// Rotating point torus: 512 points turned about x, y and z while the torus swings in depth,
// drawn in perspective and shaded darker with depth.
#include "demo/torus.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace vortex::demo {

namespace torus {

float table_cosine(float i, float pi) {
  return static_cast<float>(std::cos(((ext(i) * ext(pi)) * 2.0_ext) / 1024.0_ext));
}

float table_sine(float i, float pi) {
  return static_cast<float>(std::sin(((ext(i) * ext(pi)) * 2.0_ext) / 1024.0_ext));
}

float frame_distance(float sine) {
  return static_cast<float>(floor_ext(600.0_ext - ext(sine) * 300.0_ext));
}

float next_phase(float phase) {
  const std::int32_t whole = to_int(ext(phase) + 10.0_ext);
  return static_cast<float>(whole % 1024);
}

float depth_shade(float z, float distance) {
  const Extended depth = ext(z) + ext(distance);
  float shade = static_cast<float>(static_cast<Extended>(255.0) -
                                   (depth * depth) * static_cast<Extended>(0.000512));
  if (shade < 0.0f) shade = 0.0f;
  return shade;
}

}  // namespace torus

namespace {

// A screen position: x rounded to single (the drawing rounds it), y floored first.
float screen_x(float x, float f) {
  return static_cast<float>(ext(x) * ext(f) + 160.0_ext);
}
float screen_y(float y, float f) {
  return static_cast<float>(floor_ext(ext(y) * ext(f) + 100.0_ext));
}

}  // namespace

void scene_torus(Demo& d, int first_pass) {
  DemoState& s = d.state;
  // A resumed scene finds the screen, the text colour and the turned points as the passes
  // before left them; only its tables and the swing are worked out again.
  const bool resumed = first_pass > 0;

  if (!resumed) {
    d.clear_screen();
    d.set_text_colour(255);
  }

  const float ring_step = 32.0f;
  const float tube_step = 64.0f;
  const float frame_count = 170.0f;
  const float ring_radius = 100.0f;
  const float tube_radius = 50.0f;
  // Squares the ring step: 1024 points are drawn of the 512 generated, the rest at the origin.
  const float last_index =
      static_cast<float>(1048576.0_ext / (ext(ring_step) * ext(ring_step)) - 1.0_ext);
  const float rotation_step_x = 3.0f;
  const float rotation_step_y = 3.0f;
  const float rotation_step_z = 3.0f;

  std::array<float, 1025> cos_table;
  std::array<float, 1025> sin_table;
  for (float i = 0.0f; !(ext(i) > 1024.0_ext); i = static_cast<float>(ext(i) + 1.0_ext)) {
    cos_table[to_int(ext(i))] = torus::table_cosine(i, s.pi);
    sin_table[to_int(ext(i))] = torus::table_sine(i, s.pi);
  }
  float n = 0.0f;
  if (!resumed) {
    d.clear_screen();
    // Ring-major: n = (a / 32) * 16 + b / 64, points 0 to 511.
    for (float a = 0.0f; !(ext(a) > 1023.0_ext); a = static_cast<float>(ext(a) + ext(ring_step))) {
      for (float b = 0.0f; !(ext(b) > 1023.0_ext);
           b = static_cast<float>(ext(b) + ext(tube_step))) {
        const Extended cos_a = ext(cos_table[to_int(ext(a))]);
        const Extended sin_a = ext(sin_table[to_int(ext(a))]);
        const Extended cos_b = ext(cos_table[to_int(ext(b))]);
        const Extended sin_b = ext(sin_table[to_int(ext(b))]);
        s.point_x[to_int(ext(n))] =
            static_cast<float>(cos_a * (cos_b * ext(tube_radius) + ext(ring_radius)));
        s.point_y[to_int(ext(n))] = static_cast<float>(sin_b * ext(tube_radius));
        s.point_z[to_int(ext(n))] =
            static_cast<float>(sin_a * (cos_b * ext(tube_radius) + ext(ring_radius)));
        n = static_cast<float>(ext(n) + 1.0_ext);
      }
    }
  }
  float phase = 0.0f;
  float distance = 1000.0f;

  int pass = 0;
  for (float frame = 1.0f; !(ext(frame) > ext(frame_count));
       frame = static_cast<float>(ext(frame) + 1.0_ext), ++pass) {
    const float previous_distance = distance;
    distance = torus::frame_distance(sin_table[to_int(ext(phase))]);
    phase = torus::next_phase(phase);
    // Resumed part-way: the passes before only swing the torus on to where it stands.
    if (pass < first_pass) continue;
    d.pass_begins(pass);
    const float c1 = cos_table[to_int(ext(rotation_step_x))];
    const float s1 = sin_table[to_int(ext(rotation_step_x))];
    const float c2 = cos_table[to_int(ext(rotation_step_y))];
    const float s2 = sin_table[to_int(ext(rotation_step_y))];
    const float c3 = cos_table[to_int(ext(rotation_step_z))];
    const float s3 = sin_table[to_int(ext(rotation_step_z))];

    const float last = last_index;
    for (n = 0.0f; !(ext(n) > ext(last)); n = static_cast<float>(ext(n) + 1.0_ext)) {
      float& x = s.point_x[to_int(ext(n))];
      float& y = s.point_y[to_int(ext(n))];
      float& z_of_point = s.point_z[to_int(ext(n))];

      // Erases at the pixel drawn in the previous frame: same point, previous distance.
      float f = static_cast<float>(256.0_ext / (ext(z_of_point) + ext(previous_distance)));
      d.reset_pixel(screen_x(x, f), screen_y(y, f));

      if (rotation_step_x != 0.0f) {
        const float y0 = y;
        const float z0 = z_of_point;
        y = static_cast<float>(ext(y0) * ext(c1) - ext(z0) * ext(s1));
        z_of_point = static_cast<float>(ext(y0) * ext(s1) + ext(z0) * ext(c1));
      }
      if (rotation_step_y != 0.0f) {
        const float x0 = x;
        const float z0 = z_of_point;
        x = static_cast<float>(ext(x0) * ext(c2) + ext(z0) * ext(s2));
        z_of_point = static_cast<float>(-ext(x0) * ext(s2) + ext(z0) * ext(c2));
      }
      if (rotation_step_z != 0.0f) {
        const float x0 = x;
        const float y0 = y;
        x = static_cast<float>(ext(x0) * ext(c3) + ext(y0) * ext(s3));
        y = static_cast<float>(-ext(x0) * ext(s3) + ext(y0) * ext(c3));
      }

      const float z = z_of_point;
      f = static_cast<float>(256.0_ext / (ext(z) + ext(distance)));
      const float shade = torus::depth_shade(z, distance);
      d.set_pixel(screen_x(x, f), screen_y(y, f), to_int(ext(shade)));
    }
    d.wait_next_tick();
  }
}

}  // namespace vortex::demo
