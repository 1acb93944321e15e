// Four sweeps of black ellipses opening from the screen edges over random lines and boxes.
#include "demo/sweeps.h"

#include "demo/face.h"
#include "demo/numeric.h"

namespace vortex::demo {

namespace sweeps {

namespace {

// Options naming only the aspect (every field spelled out keeps -Wextra quiet).
gfx::EllipseOptions with_aspect(float aspect) {
  return {.start = {}, .end = {}, .aspect = aspect};
}

constexpr float kEdgeRadius = 100.0f;
constexpr int kGrowingColour = 60;

// One random line or box: five values strictly in the order x1, y1, x2, y2, colour.
void draw_random_item(Demo& d, const Sweep& sweep) {
  const float x1 = random_coordinate(d.random_unit(), sweep.first.x_range);
  const float y1 = random_coordinate(d.random_unit(), sweep.first.y_range);
  const float x2 = random_coordinate(d.random_unit(), sweep.second.x_range);
  const float y2 = random_coordinate(d.random_unit(), sweep.second.y_range);
  const int colour = random_colour(d.random_unit());
  if (sweep.item == RandomItem::line) {
    d.draw_line(x1, y1, x2, y2, colour);
  } else {
    d.draw_box(x1, y1, x2, y2, colour);
  }
}

}  // namespace

float edge_aspect(const EdgeEllipse& ellipse, float a) {
  if (!ellipse.aspect_scale) return a;
  return static_cast<float>(ext(a) * ext(*ellipse.aspect_scale));
}

float random_coordinate(float r, float range) {
  return static_cast<float>(ext(r) * ext(range));
}

int random_colour(float r) {
  return to_int(ext(r) * 255);
}

}  // namespace sweeps

void scene_sweeps(Demo& d) {
  using namespace sweeps;
  for (const Sweep& sweep : kSweeps) {
    if (sweep.face_first) draw_face(d);
    for (float a = kSweepLoop.from; !kSweepLoop.done(a); a = kSweepLoop.next(a)) {
      d.escape_trap();  // the count is a step of its own, like every drawing call
      d.state.frame_counter = static_cast<float>(ext(d.state.frame_counter) + 1);
      for (int e = 0; e < sweep.ellipse_count; ++e) {
        const EdgeEllipse& ellipse = sweep.ellipses[e];
        d.draw_ellipse(ellipse.cx, ellipse.cy, kEdgeRadius, 0,
                       with_aspect(edge_aspect(ellipse, a)));
      }
      if (sweep.growing) {
        d.draw_ellipse(50, 50, static_cast<float>(ext(a) * 256), kGrowingColour, with_aspect(1.3f));
        d.draw_ellipse(200, 150, static_cast<float>(ext(a) * 156), kGrowingColour,
                       with_aspect(0.3f));
      }
      const CountedLoop items{1.0f, sweep.items, 1.0f};
      for (float n = items.from; !items.done(n); n = items.next(n)) draw_random_item(d, sweep);
      d.wait_next_tick_if(services::TickCondition::modulus_7);
    }
  }
}

}  // namespace vortex::demo
