/*
 * Works out the window's size and where the 320x200 picture lies in an output area. Both the
 * window choice and the placement can use whole multiples of the screen's pixels, found by the
 * same search for the pair nearest the wanted pixel shape. Otherwise the picture is the largest
 * one of the aspect's shape that fits, centred. Nothing is kept between calls.
 */
#include "platform/sdl/picture_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx/screen.h"

namespace vortex::platform {
namespace {

using gfx::kScreenHeight;
using gfx::kScreenWidth;

struct Shape {
  long long width;  // picture width : height
  long long height;
  double pixel_height;  // pixel height / pixel width
};

// At 4:3 the 200 rows fill the height of 240 square pixels, and 240 / 200 gives the 1.2.
Shape shape_of(PixelAspect aspect) {
  if (aspect == PixelAspect::square) return {8, 5, 1.0};
  return {4, 3, 1.2};
}

// round(a / b) for positive a and b.
int rounded_quotient(long long a, long long b) {
  // Adding half the divisor before dividing rounds halves up without floating point: 7 / 2 becomes
  // 16 / 4 = 4.
  return static_cast<int>((2 * a + b) / (2 * b));
}

Rect centred(Size output, int width, int height) {
  return {(output.width - width) / 2, (output.height - height) / 2, width, height};
}

Rect fitted(Size output, Shape shape) {
  const long long w = output.width;
  const long long h = output.height;
  // Compares the two ratios by cross-multiplying. A 1920x1080 output at 4:3 has 5760 >= 4320, so
  // the height limits: 1440x1080, with 240 columns free on each side.
  if (w * shape.height >= h * shape.width) {
    return centred(output, rounded_quotient(h * shape.width, shape.height), output.height);
  }
  return centred(output, output.width, rounded_quotient(w * shape.height, shape.width));
}

// The multiples (x, y) of at most most_x by most_y whose pixel shape y / x comes closest to
// the aspect's, the larger picture among equals.
std::pair<int, int> best_multiples(int most_x, int most_y, double pixel_height) {
  int best_x = 1;
  int best_y = 1;
  double best_error = INFINITY;
  for (int sx = 1; sx <= most_x; ++sx) {
    for (int sy = 1; sy <= most_y; ++sy) {
      // The logarithm weighs ratios evenly: pixels twice as tall as wanted are as far off as
      // pixels half as tall.
      const double error = std::fabs(std::log(static_cast<double>(sy) / sx / pixel_height));
      // The tolerance makes equal shapes tie despite rounding, so that 10x12 replaces 5x6 as the
      // larger picture.
      const bool closer = error < best_error - 1e-12;
      const bool as_close_and_larger =
          error < best_error + 1e-12 && static_cast<long long>(sx) * sy > best_x * best_y;
      if (closer || as_close_and_larger) {
        best_x = sx;
        best_y = sy;
        best_error = error;
      }
    }
  }
  return {best_x, best_y};
}

bool fits(Size size, Size area) {
  return size.width <= area.width && size.height <= area.height;
}

std::string size_text(Size size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

WindowChoice choose_window(PixelAspect aspect, int scale, bool integer_scale, Size usable) {
  WindowChoice choice;
  // The search ends at 1 even if that window is larger than the usable area.
  int fitting = std::max(1, scale);
  while (fitting > 1 && !fits(window_size(aspect, fitting), usable)) --fitting;
  if (fitting < scale) {
    choice.note = "--scale " + std::to_string(scale) + " (" +
                  size_text(window_size(aspect, scale)) + ") is larger than the display's " +
                  size_text(usable) + "; playing at --scale " + std::to_string(fitting);
  }
  choice.size = window_size(aspect, fitting);
  if (!integer_scale) return choice;

  const Shape shape = shape_of(aspect);
  const int most_y = std::max(1, usable.height / kScreenHeight);
  // The scale limits only the columns; the rows may go as far as the display allows. At 4:3 with
  // scale 3 and 1040 usable rows the limits are 3 and 5, and 3x4 wins with pixels 1.33 times as
  // tall as wide.
  const auto [sx, sy] = best_multiples(fitting, most_y, shape.pixel_height);
  choice.size = {kScreenWidth * sx, kScreenHeight * sy};
  const double pixel_height = static_cast<double>(sy) / sx;
  if (std::fabs(pixel_height - shape.pixel_height) > 1e-9) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "--integer-scale: a %s window, %dx%d whole multiples, pixels %.2f times as tall "
                  "as wide, the nearest to %.1f within --scale %d on this display%s",
                  size_text(choice.size).c_str(), sx, sy, pixel_height, shape.pixel_height, fitting,
                  aspect == PixelAspect::four_by_three ? " (5x6 at --scale 5 is exact)" : "");
    choice.note = choice.note.empty() ? text : choice.note + "; " + text;
  }
  return choice;
}

Size window_size(PixelAspect aspect, int scale) {
  const int height = aspect == PixelAspect::square ? kScreenHeight : 240;
  return {kScreenWidth * scale, height * scale};
}

PictureGeometry picture_geometry(Size output, PixelAspect aspect, bool integer_scale) {
  const Shape shape = shape_of(aspect);
  const int most_x = output.width / kScreenWidth;
  const int most_y = output.height / kScreenHeight;

  // An output smaller than 320x200 either way has no whole multiple and falls through to the
  // fitted picture.
  if (integer_scale && most_x >= 1 && most_y >= 1) {
    const auto [best_x, best_y] = best_multiples(most_x, most_y, shape.pixel_height);
    return {centred(output, kScreenWidth * best_x, kScreenHeight * best_y), best_x, best_y, true};
  }

  const Rect picture = fitted(output, shape);
  // Here the multiples are rounded down and kept at 1 or more: a 1440x1080 picture gives 4 and 5,
  // though its true factors are 4.5 and 5.4.
  return {picture, std::max(1, picture.width / kScreenWidth),
          std::max(1, picture.height / kScreenHeight), false};
}

}  // namespace vortex::platform
