// The ellipse sweeps: the scene, and its four sweeps as data with the pure rules of their
// aspects and random items.
#pragma once

#include <array>
#include <optional>

#include "demo/counted_loop.h"
#include "demo/demo.h"

namespace vortex::demo {

// The scene: four sweeps of black ellipses over random lines and boxes.
void scene_sweeps(Demo& d);

namespace sweeps {

// a = 0 to 1 step 0.01: 101 passes in every sweep.
inline constexpr CountedLoop kSweepLoop{0.0f, 1.0f, 0.01f};

// A black ellipse of radius 100 centred on a screen edge; its aspect is a, or a times the
// scale when one is given.
struct EdgeEllipse {
  float cx, cy;
  std::optional<float> aspect_scale;
};

enum class RandomItem { line, box };

// Ranges of the two points of a random item: x = r * x_range, y = r * y_range.
struct PointRange {
  float x_range, y_range;
};

struct Sweep {
  bool face_first;  // draw_face before the sweep
  int ellipse_count;
  std::array<EdgeEllipse, 4> ellipses;
  bool growing;  // the two ellipses in colour 60 opening from (50, 50) and (200, 150)
  float items;   // random items per pass
  PointRange first, second;
  RandomItem item;
};

inline constexpr std::array<Sweep, 4> kSweeps{{
    {.face_first = false,
     .ellipse_count = 4,
     .ellipses = {{{160, 0, {}}, {160, 200, {}}, {0, 100, {}}, {320, 100, {}}}},
     .growing = false,
     .items = 3,
     .first = {320, 200},
     .second = {320, 200},
     .item = RandomItem::line},
    {.face_first = true,
     .ellipse_count = 2,
     .ellipses = {{{160, 0, {}}, {0, 100, {}}}},
     .growing = false,
     .items = 2,
     .first = {160, 200},
     .second = {320, 100},
     .item = RandomItem::line},
    {.face_first = true,
     .ellipse_count = 2,
     .ellipses = {{{160, 0, {}}, {0, 100, {}}}},
     .growing = true,
     .items = 1,
     .first = {160, 100},
     .second = {320, 100},
     .item = RandomItem::line},
    {.face_first = true,
     .ellipse_count = 2,
     .ellipses = {{{160, 200, 0.8f}, {320, 100, 1.3f}}},
     .growing = true,
     .items = 3,
     .first = {320, 200},
     .second = {320, 100},
     .item = RandomItem::box},
}};

// The aspect of an edge ellipse at sweep aspect a: a itself, or a * scale rounded to single.
float edge_aspect(const EdgeEllipse& ellipse, float a);

// A random coordinate: r * range rounded to single.
float random_coordinate(float r, float range);

// A random colour: r * 255 rounded straight to the nearest integer, ties to even.
int random_colour(float r);

}  // namespace sweeps

}  // namespace vortex::demo
