// One call of the drawing layer with its arguments, decoded from fuzzer bytes. Numbers are
// drawn from the values that matter at the edges (NaN, infinities, halves at the screen and
// 16-bit limits, 2π and its neighbours) as often as from plain or raw-bit values.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "gfx/shapes.h"

namespace vortex::fuzz {

enum class Op : std::uint8_t {
  enter_graphics_mode,
  palette_set_write_index,
  palette_write_component,
  set_pixel,
  reset_pixel,
  read_pixel,
  clear_screen,
  draw_box,
  fill_box,
  draw_line,
  draw_ellipse,
  flood_fill,
  flood_fill_small_queue,  // flood_fill_with_queue on a queue of queue_capacity entries
  set_text_colour,
  locate,
  print_text,
  last = print_text,
};

struct Call {
  Op op = Op::clear_screen;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // points; (x1, y1) is also the centre or fill start
  float radius = 0;
  int colour = 0;  // also the palette index or component, the text colour, the locate row
  int border = 0;  // also the locate column
  gfx::EllipseOptions ellipse;
  std::string text;
  bool line_end = false;
  std::size_t queue_capacity = 1;
};

inline constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kTwoPi = 6.2831855f;

inline float consume_special(FuzzedDataProvider& in) {
  static const std::array<float, 36> specials = {kNan,
                                                 -kNan,
                                                 kInf,
                                                 -kInf,
                                                 0.0f,
                                                 -0.0f,
                                                 0.5f,
                                                 -0.5f,
                                                 1.5f,
                                                 318.5f,
                                                 319.5f,
                                                 320.0f,
                                                 199.5f,
                                                 200.0f,
                                                 -1.0f,
                                                 -1.5f,
                                                 32767.0f,
                                                 32767.5f,
                                                 32766.5f,
                                                 32768.0f,
                                                 -32768.0f,
                                                 -32768.5f,
                                                 -32769.0f,
                                                 65535.0f,
                                                 FLT_MAX,
                                                 -FLT_MAX,
                                                 FLT_MIN,
                                                 std::numeric_limits<float>::denorm_min(),
                                                 kTwoPi,
                                                 std::nextafter(kTwoPi, kInf),
                                                 -kTwoPi,
                                                 -std::nextafter(kTwoPi, kInf),
                                                 3.1415927f,
                                                 1.0f,
                                                 std::nextafter(1.0f, 2.0f),
                                                 2147483648.0f};
  return specials[in.ConsumeIntegralInRange<std::size_t>(0, specials.size() - 1)];
}

// A coordinate, radius, angle or aspect: near the screen, special, large or any bit pattern.
inline float consume_number(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return static_cast<float>(in.ConsumeIntegralInRange(-80, 720)) / 2.0f;
    case 1:
      return consume_special(in);
    case 2:
      return static_cast<float>(in.ConsumeIntegralInRange(-70000, 70000));
    case 3:
      return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
    default:
      return static_cast<float>(in.ConsumeIntegralInRange(-8, 8)) * 0.7853982f;  // π/4 steps
  }
}

// A colour, index, row or column: around the valid ranges, at the int limits, or any value.
inline int consume_integer(FuzzedDataProvider& in) {
  static const std::array<int, 12> specials = {-2,  -1,   0,       1,       255,         256,
                                               300, -257, INT_MIN, INT_MAX, INT_MIN + 1, 65536};
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return in.ConsumeIntegralInRange(-3, 300);
    case 1:
      return specials[in.ConsumeIntegralInRange<std::size_t>(0, specials.size() - 1)];
    default:
      return in.ConsumeIntegral<int>();
  }
}

// Mostly just around the range low..high, sometimes any integer.
inline int consume_near(FuzzedDataProvider& in, int low, int high) {
  if (in.ConsumeIntegralInRange(0, 3) == 0) return consume_integer(in);
  return in.ConsumeIntegralInRange(low - 2, high + 2);
}

inline std::optional<float> consume_optional_number(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return std::nullopt;
  return consume_number(in);
}

inline Call consume_call(FuzzedDataProvider& in) {
  Call call;
  call.op = static_cast<Op>(in.ConsumeIntegralInRange<int>(0, static_cast<int>(Op::last)));
  call.x1 = consume_number(in);
  call.y1 = consume_number(in);
  call.colour = consume_integer(in);
  switch (call.op) {
    case Op::draw_box:
    case Op::fill_box:
    case Op::draw_line:
      call.x2 = consume_number(in);
      call.y2 = consume_number(in);
      break;
    case Op::draw_ellipse:
      call.radius = consume_number(in);
      call.ellipse.start = consume_optional_number(in);
      call.ellipse.end = consume_optional_number(in);
      call.ellipse.aspect = consume_optional_number(in);
      break;
    case Op::flood_fill_small_queue:
      call.queue_capacity = in.ConsumeIntegralInRange<std::size_t>(1, 32);
      [[fallthrough]];
    case Op::flood_fill:
      call.border = consume_integer(in);
      break;
    case Op::set_text_colour:
      call.colour = consume_near(in, 0, 255);
      break;
    case Op::locate:
      call.colour = consume_near(in, 1, 25);
      call.border = consume_near(in, 1, 40);
      break;
    case Op::print_text:
      call.text = in.ConsumeRandomLengthString(100);
      call.line_end = in.ConsumeBool();
      break;
    default:
      break;
  }
  return call;
}

}  // namespace vortex::fuzz
