// What a drawing call must do, stated from the rules of the drawing layer rather than from its
// code: which run-time error it raises, and where on the screen it may draw.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "drawing_call.h"
#include "gfx/runtime_error.h"
#include "gfx/screen.h"

namespace vortex::fuzz {

// A coordinate rounded to nearest, ties to even, when it is a finite 16-bit value; the drawing
// layer treats every other coordinate as off the screen.
inline std::optional<int> coordinate(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  const float rounded = std::nearbyint(value);
  if (rounded < -32768.0f || rounded > 32767.0f) return std::nullopt;
  return static_cast<int>(rounded);
}

// The byte of the rounded point, when it is on the screen.
inline std::optional<int> offset_of(float x, float y) {
  const std::optional<int> column = coordinate(x), row = coordinate(y);
  if (!column || !row || *column < 0 || *column >= gfx::kScreenWidth || *row < 0 ||
      *row >= gfx::kScreenHeight) {
    return std::nullopt;
  }
  return *row * gfx::kScreenWidth + *column;
}

inline bool draws_on_graphics_screen(Op op) {
  switch (op) {
    case Op::set_pixel:
    case Op::reset_pixel:
    case Op::read_pixel:
    case Op::draw_box:
    case Op::fill_box:
    case Op::draw_line:
    case Op::draw_ellipse:
    case Op::flood_fill:
    case Op::flood_fill_small_queue:
      return true;
    default:
      return false;
  }
}

inline bool angle_out_of_range(const std::optional<float>& angle) {
  return angle && (std::isnan(*angle) || std::fabs(*angle) > kTwoPi);
}

// draw_ellipse checks its colour, then its radius, its aspect and its angles.
inline int ellipse_error(const Call& call) {
  if (call.colour < -1) return kIllegalFunctionCall;
  if (std::isnan(call.radius) || call.radius < 0.0f) return kIllegalFunctionCall;
  if (std::nearbyint(call.radius) >= 32768.0f) return kOverflow;
  const std::optional<float>& aspect = call.ellipse.aspect;
  if (aspect && (std::isnan(*aspect) || *aspect < 0.0f)) return kIllegalFunctionCall;
  if (angle_out_of_range(call.ellipse.start) || angle_out_of_range(call.ellipse.end)) {
    return kIllegalFunctionCall;
  }
  return 0;
}

// The queue a fill call has: the call's own capacity, or the one of flood_fill.
inline std::size_t fill_queue_capacity(const Call& call, std::size_t flood_fill_capacity) {
  return call.op == Op::flood_fill_small_queue ? call.queue_capacity : flood_fill_capacity;
}

// The run-time error the call must raise, or 0. `fill_entries_needed` is, for the fill calls,
// the most entries the fill's queue holds at once when it is large enough; a fill whose queue
// cannot take them fails with error 7.
inline int expected_error(const Call& call, bool graphics_mode, std::size_t fill_entries_needed,
                          std::size_t flood_fill_capacity) {
  if (draws_on_graphics_screen(call.op) && !graphics_mode) return kIllegalFunctionCall;
  switch (call.op) {
    case Op::draw_ellipse:
      return ellipse_error(call);
    case Op::flood_fill:
    case Op::flood_fill_small_queue:
      return fill_entries_needed > fill_queue_capacity(call, flood_fill_capacity) ? kOutOfMemory
                                                                                  : 0;
    case Op::set_text_colour:
      return call.colour < 0 || call.colour > 255 ? kIllegalFunctionCall : 0;
    case Op::locate:
      return call.colour < 1 || call.colour > 25 || call.border < 1 || call.border > 40
                 ? kIllegalFunctionCall
                 : 0;
    default:
      return 0;
  }
}

// An inclusive rectangle of pixels, possibly empty or partly off the screen.
struct Rect {
  int left, top, right, bottom;
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline Rect spanned(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Where the call may change pixels, and the one colour it may write there; empty when it may
// change none. Fills and prints are checked by their own rules.
struct DrawArea {
  Rect rect;
  std::uint8_t colour;
  bool outline_only;  // draw_box: only the rectangle's four edges
};

inline std::uint8_t resolved_colour(int colour, std::uint8_t text_colour) {
  return colour == -1 ? text_colour : static_cast<std::uint8_t>(colour & 0xFF);
}

inline std::optional<DrawArea> draw_area(const Call& call, std::uint8_t text_colour) {
  const std::optional<int> x1 = coordinate(call.x1), y1 = coordinate(call.y1);
  if (!x1 || !y1) return std::nullopt;
  switch (call.op) {
    case Op::set_pixel:
      return DrawArea{{*x1, *y1, *x1, *y1}, static_cast<std::uint8_t>(call.colour & 0xFF), false};
    case Op::reset_pixel:
      return DrawArea{{*x1, *y1, *x1, *y1}, 0, false};
    case Op::draw_box:
    case Op::fill_box:
    case Op::draw_line: {
      const std::optional<int> x2 = coordinate(call.x2), y2 = coordinate(call.y2);
      if (!x2 || !y2) return std::nullopt;
      return DrawArea{spanned(*x1, *y1, *x2, *y2), resolved_colour(call.colour, text_colour),
                      call.op == Op::draw_box};
    }
    case Op::draw_ellipse: {
      const int r = static_cast<int>(std::nearbyint(call.radius));
      return DrawArea{
          {*x1 - r, *y1 - r, *x1 + r, *y1 + r}, resolved_colour(call.colour, text_colour), false};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace vortex::fuzz
