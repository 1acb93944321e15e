// The face, corner boxes and blinking eyes: the scene, and its boxes and blink loops as data
// and pure rules the scene and its tests share.
#pragma once

#include <array>

#include "demo/counted_loop.h"
#include "demo/demo.h"

namespace vortex::demo {

// The scene: the face, the boxes closing in on its corner, the blinking eyes.
void scene_face(Demo& d);

// Paints the screen black and draws the face; reads pi. The sweeps draw it too.
void draw_face(Demo& d);

namespace face {

inline constexpr float kLeftEyeX = 125.0f;
inline constexpr float kRightEyeX = 195.0f;
inline constexpr float kEyeY = 60.0f;

struct BoxCorners {
  float x1, y1, x2, y2;
};

// One pass of the boxes closing in on the lower right corner: the erase box, drawn in
// colour 0 half a pixel outside the last box, then the new box in its colour.
struct CornerBoxPass {
  BoxCorners erase;
  BoxCorners box;
  int colour;
};

inline constexpr CountedLoop kCornerBoxLoop{1.0f, 31.0f, 1.0f};

// Pass i: every corner computed in extended precision and rounded to single.
CornerBoxPass corner_box_pass(float i);

// One blink: a counted loop over the eye aspect a. Each pass erases the outline at a + e,
// draws it at a and, when the eye opens, adds an iris and a pupil at aspect a * 2.
struct BlinkLoop {
  CountedLoop aspect;
  float erase_offset;
  bool opening;
  int eye_count;
  std::array<float, 2> eye_x;  // in drawing order; every eye sits on row kEyeY
};

// Right eye closes and opens, left eye closes and opens, both close and open.
// Columns: aspect (from, bound, step), erase offset, opening, eyes.
inline constexpr std::array<BlinkLoop, 6> kBlinkLoops{{
    {{0.3f, 0.02f, -0.008f}, 0.008f, false, 1, {kRightEyeX, 0.0f}},
    {{0.02f, 0.3f, 0.009f}, -0.009f, true, 1, {kRightEyeX, 0.0f}},
    {{0.3f, 0.02f, -0.004f}, 0.004f, false, 1, {kLeftEyeX, 0.0f}},
    {{0.02f, 0.3f, 0.005f}, -0.005f, true, 1, {kLeftEyeX, 0.0f}},
    {{0.3f, 0.02f, -0.01f}, 0.01f, false, 2, {kLeftEyeX, kRightEyeX}},
    {{0.02f, 0.3f, 0.01f}, -0.01f, true, 2, {kLeftEyeX, kRightEyeX}},
}};

}  // namespace face

}  // namespace vortex::demo
