// The face, the boxes closing in on the lower right corner, and the blinking eyes.
#include "demo/face.h"

#include "demo/numeric.h"

namespace vortex::demo {

namespace face {

namespace {

// Options naming only the aspect (every field spelled out keeps -Wextra quiet).
gfx::EllipseOptions with_aspect(float aspect) {
  return {.start = {}, .end = {}, .aspect = aspect};
}

constexpr float kEyeRadius = 20.0f;

// One pass of one eye of a blink loop at aspect a.
void draw_blinking_eye(Demo& d, const BlinkLoop& loop, float eye_x, float a) {
  // In each row of kBlinkLoops the offset is the step with its sign turned, so this is the aspect
  // of the pass before: at 0.292 with offset 0.008 it blacks out the outline drawn at 0.3. Erasing
  // comes first so that the new outline stays whole where the two touch.
  const float erase_aspect = static_cast<float>(ext(a) + ext(loop.erase_offset));
  d.draw_ellipse(eye_x, kEyeY, kEyeRadius, 0, with_aspect(erase_aspect));
  d.draw_ellipse(eye_x, kEyeY, kEyeRadius, 160, with_aspect(a));
  if (loop.opening) {
    const float tall = static_cast<float>(ext(a) * 2);
    d.draw_ellipse(eye_x, kEyeY, 9.0f, 160, with_aspect(tall));
    d.draw_ellipse(eye_x, kEyeY, 3.0f, 0, with_aspect(tall));
  }
}

}  // namespace

CornerBoxPass corner_box_pass(float i) {
  // Pass 1 erases (225, 149.5)-(300, 200.5) and draws (226, 150.5)-(299, 199.5) in colour 53; pass
  // 31 draws in colour 143.
  const Extended n = ext(i);
  auto single = [](Extended v) { return static_cast<float>(v); };
  return {
      .erase = {single(n + 224), single(n / 2 + 149), single((300 - n) + 1),
                single((200 - n / 2) + 1)},
      .box = {single(225 + n), single(n / 2 + 150), single(300 - n), single(200 - n / 2)},
      .colour = to_int(3 * n + 50),
  };
}

}  // namespace face

void draw_face(Demo& d) {
  using namespace face;
  // Must be set before the face is drawn: both half ellipses of the mouth run from this angle
  // round to 0.
  const float pi = d.state.pi;
  d.fill_box(0, 0, 320, 200, 0);
  d.draw_ellipse(160, 100, 90, 160, with_aspect(1.01f));
  d.draw_ellipse(160, 100, 73, 160, {.start = pi, .end = 0.0f, .aspect = 1.01f});
  d.draw_ellipse(160, 100, 70, 160, {.start = pi, .end = 0.0f, .aspect = 0.82f});
  d.draw_line(160, 80, 140, 107, 160);
  d.draw_line(160, 80, 180, 107, 160);
  d.draw_line(140, 107, 180, 107, 160);
  d.draw_ellipse(kLeftEyeX, kEyeY, kEyeRadius, 160, with_aspect(0.3f));
  d.draw_ellipse(kRightEyeX, kEyeY, kEyeRadius, 160, with_aspect(0.3f));
  d.draw_ellipse(kLeftEyeX, kEyeY, 7, 160);
  d.draw_ellipse(kRightEyeX, kEyeY, 7, 160);
  // The fill needs the closed circle of colour 160 around it. The pupils follow because their
  // colour 3 is no border to this fill, which would paint over them.
  d.flood_fill(kLeftEyeX, kEyeY, 160, 160);
  d.flood_fill(kRightEyeX, kEyeY, 160, 160);
  d.draw_ellipse(kLeftEyeX, kEyeY, 2, 3);
  d.draw_ellipse(kRightEyeX, kEyeY, 2, 3);
  d.flood_fill(kLeftEyeX, kEyeY, 3, 3);
  d.flood_fill(kRightEyeX, kEyeY, 3, 3);
}

void scene_face(Demo& d) {
  using namespace face;
  draw_face(d);

  for (float i = kCornerBoxLoop.from; !kCornerBoxLoop.done(i); i = kCornerBoxLoop.next(i)) {
    const CornerBoxPass pass = corner_box_pass(i);
    d.draw_box(pass.erase.x1, pass.erase.y1, pass.erase.x2, pass.erase.y2, 0);
    d.draw_box(pass.box.x1, pass.box.y1, pass.box.x2, pass.box.y2, pass.colour);
    d.wait_next_tick();
  }

  for (const BlinkLoop& loop : kBlinkLoops) {
    // The steps add up in single precision, and rounding decides whether a pass at the bound still
    // runs, so computing a from a pass number could change the length of a blink.
    for (float a = loop.aspect.from; !loop.aspect.done(a); a = loop.aspect.next(a)) {
      // Both eyes of a double blink are drawn before the one wait, so they move in the same tick.
      for (int eye = 0; eye < loop.eye_count; ++eye) {
        draw_blinking_eye(d, loop, loop.eye_x[eye], a);
      }
      d.wait_next_tick();
    }
  }

  d.hold_seconds(3);
}

}  // namespace vortex::demo
