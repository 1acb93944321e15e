/*
 * Runs clip_span and pixel_offset over tables of inputs with their expected results, where
 * std::nullopt stands for nothing on the screen. Each loop streams the inputs into its check, so a
 * failure names its case.
 */
#include "gfx/clipping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace vortex::gfx {
namespace {

TEST(ClipSpan, KeepsThePartInsideTheExtentInEitherOrder) {
  struct Case {
    int a, b;
    std::optional<Span> expected;
  };
  // An extent of 320 means columns 0 to 319, both ends inclusive; 310..280 comes back in ascending
  // order.
  const Case cases[] = {
      {0, 319, Span{0, 319}},     {310, 280, Span{280, 310}}, {-5, 5, Span{0, 5}},
      {300, 400, Span{300, 319}}, {-100, 500, Span{0, 319}},  {319, 319, Span{319, 319}},
      {0, 0, Span{0, 0}},         {320, 400, std::nullopt},   {400, 320, std::nullopt},
      {-10, -1, std::nullopt},    {-1, -1, std::nullopt},     {320, 320, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clip_span(c.a, c.b, 320), c.expected) << c.a << ".." << c.b;
  }
}

TEST(PixelOffset, RoundsTiesToEvenThenClipsToTheScreen) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y;
    std::optional<int> expected;
  };
  // The offset is y * 320 + x, so (319, 199) gives 63999. Clipping follows rounding: 319.5 goes to
  // the even 320 and is out, while 318.5 goes to 318.
  const Case cases[] = {
      {0, 0, 0},
      {319, 199, 63999},
      {318.5f, 0, 318},
      {0.5f, 0, 0},
      {1.5f, 2.5f, 2 * 320 + 2},
      {-0.5f, -0.5f, 0},  // rounds to zero, on the screen
      {319.5f, 0, std::nullopt},
      {0, 199.5f, std::nullopt},
      {-0.6f, 0, std::nullopt},
      {nan, 0, std::nullopt},
      {0, inf, std::nullopt},
      {-inf, 0, std::nullopt},
      {65536.0f + 10, 0, std::nullopt},  // no wrap-around into the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel_offset(c.x, c.y), c.expected) << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace vortex::gfx
