// Spiral vortex and poem: 500 points turn through one and a half turns and open from a
// horizontal line into an oval while a two-stanza poem fades in and out word by word.
#include "demo/spiral.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace vortex::demo {

namespace spiral {

float turn_limit(float pi) {
  return static_cast<float>(3.0_ext * ext(pi));
}

float turn_step(float pi) {
  return static_cast<float>(ext(pi) / 200.0_ext);
}

float point_screen_x(float radius, float start_angle, float angle) {
  return static_cast<float>(ext(radius) * std::cos(ext(start_angle) + ext(angle)) + 160.0_ext);
}

float point_screen_y(float radius, float start_angle, float angle) {
  return static_cast<float>(
      std::sin(ext(start_angle) + ext(angle)) * ext(radius) * ext(0.1f) * ext(angle) + 100.0_ext);
}

bool counter_resets(float pi, float angle) {
  return ext(pi) / 5.0_ext > ext(angle);
}

}  // namespace spiral

namespace {

constexpr int kPointCount = 500;

struct PoemWord {
  int row;
  int column;
  std::string_view text;
};

// One window of the poem: the colour first, then each word at its cell, ending its line.
void print_words(Demo& d, Extended colour, std::initializer_list<PoemWord> words) {
  d.set_text_colour(to_int(colour));
  for (const PoemWord& word : words) {
    d.locate(word.row, word.column);
    d.print_text(word.text, true);
  }
}

void print_poem(Demo& d) {
  const Extended fc = ext(d.state.frame_counter);
  if (fc > 30.0_ext && fc < 61.0_ext)
    print_words(d, 8.0_ext * fc - 240.0_ext, {{3, 10, "FORSAKEN"}});
  if (fc > 55.0_ext && fc < 86.0_ext) print_words(d, 8.0_ext * fc - 440.0_ext, {{4, 20, "BY"}});
  if (fc > 70.0_ext && fc < 101.0_ext)
    print_words(d, 8.0_ext * fc - 560.0_ext, {{6, 26, "DESTINY,"}});
  if (fc > 120.0_ext && fc <= 151.0_ext) {
    print_words(d, (151.0_ext - fc) * 8.0_ext,
                {{3, 10, "FORSAKEN"}, {4, 20, "BY"}, {6, 26, "DESTINY,"}});
  }
  if (fc > 130.0_ext && fc < 161.0_ext)
    print_words(d, 8.0_ext * fc - 1040.0_ext, {{18, 2, "FORSAKEN"}});
  if (fc > 155.0_ext && fc < 186.0_ext) print_words(d, 8.0_ext * fc - 1240.0_ext, {{19, 13, "BY"}});
  if (fc > 170.0_ext && fc < 201.0_ext) print_words(d, 8.0_ext * fc - 1360.0_ext, {{20, 8, "MY"}});
  if (fc > 180.0_ext && fc < 211.0_ext) print_words(d, 8.0_ext * fc - 1440.0_ext, {{21, 4, "OWN"}});
  if (fc > 200.0_ext && fc < 231.0_ext)
    print_words(d, 8.0_ext * fc - 1600.0_ext, {{20, 16, "MIND"}});
  if (fc > 240.0_ext && fc <= 271.0_ext) {
    print_words(
        d, (271.0_ext - fc) * 8.0_ext,
        {{18, 2, "FORSAKEN"}, {19, 13, "BY"}, {20, 8, "MY"}, {21, 4, "OWN"}, {20, 16, "MIND"}});
  }
}

}  // namespace

void scene_spiral(Demo& d, int first_pass) {
  DemoState& s = d.state;

  // Angle before radius, point by point: the first 1000 values after the seed. A resumed
  // scene finds them in the point arrays already.
  if (first_pass == 0) {
    for (float i = 1.0f; !(ext(i) > 500.0_ext); i = static_cast<float>(ext(i) + 1.0_ext)) {
      s.point_x[to_int(ext(i))] = static_cast<float>(ext(d.random_unit()) * 2.0_ext * ext(s.pi));
      s.point_y[to_int(ext(i))] = static_cast<float>(ext(d.random_unit()) * 100.0_ext);
    }
  }
  const float limit = spiral::turn_limit(s.pi);
  const float step = spiral::turn_step(s.pi);

  // Where each point stands at the previous angle. Radius and start angle stay as they are,
  // so that position is the one worked out for the point a pass earlier, to the bit: it is
  // kept rather than worked out again, which halves the sines and cosines of a pass. The
  // previous angle of the first pass is 0, its own angle: there the two positions are one.
  std::array<float, kPointCount + 1> previous_x{};
  std::array<float, kPointCount + 1> previous_y{};

  // In single arithmetic the angle after pass 600 already exceeds the limit: 600 passes.
  int pass = 0;
  for (float angle = 0.0f; !(ext(angle) > ext(limit));
       angle = static_cast<float>(ext(angle) + ext(step)), ++pass) {
    if (pass < first_pass) {
      // Resumed part-way: the passes before draw nothing; the last of them only works out
      // the positions the first pass drawn erases.
      if (pass + 1 == first_pass) {
        for (int point = 1; point <= kPointCount; ++point) {
          previous_x[point] = spiral::point_screen_x(s.point_y[point], s.point_x[point], angle);
          previous_y[point] = spiral::point_screen_y(s.point_y[point], s.point_x[point], angle);
        }
      }
      continue;
    }
    d.pass_begins(pass);
    for (float i = 1.0f; !(ext(i) > 500.0_ext); i = static_cast<float>(ext(i) + 1.0_ext)) {
      const int point = to_int(ext(i));
      const float radius = s.point_y[point];
      const float start_angle = s.point_x[point];
      const float new_x = spiral::point_screen_x(radius, start_angle, angle);
      const float new_y = spiral::point_screen_y(radius, start_angle, angle);
      const float old_x = pass == 0 ? new_x : previous_x[point];
      const float old_y = pass == 0 ? new_y : previous_y[point];
      d.set_pixel(old_x, old_y, 0);
      d.set_pixel(new_x, new_y, 255);
      previous_x[point] = new_x;
      previous_y[point] = new_y;
    }
    s.frame_counter = static_cast<float>(ext(s.frame_counter) + 1.0_ext);
    if (spiral::counter_resets(s.pi, angle)) s.frame_counter = 1.0f;
    d.wait_next_tick_if(services::TickCondition::modulus_3);
    print_poem(d);
  }
}

}  // namespace vortex::demo
