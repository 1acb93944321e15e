/*
 * Tests ellipse drawing on two levels. The EllipseParameters tests check the arithmetic alone: the
 * aspect as a factor out of 256, the octant length, angles as positions along the outline, and the
 * mirrored outline points. The EllipseTest tests draw on a screen and compare the lit pixels,
 * mostly through the helper ellipse(), which clears the screen first so that each call stands
 * alone. Expected sets are listed by hand, computed from the geometry, or taken from another
 * drawing.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "gfx/ellipse_geometry.h"
#include "gfx/shape_fixture.h"
#include "gfx/shapes.h"

namespace vortex::gfx {
namespace {

using testing::error_number_of;
using testing::Pixel;
using testing::PixelSet;

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalvesPi = 4.712389f;

struct Extent {
  int left, right, top, bottom;
  friend bool operator==(const Extent&, const Extent&) = default;
};

// The bounds start inverted, so the first pixel replaces all four. An empty set returns left =
// kScreenWidth and right = -1, which matches no real drawing.
Extent extent_of(const PixelSet& pixels) {
  Extent e{kScreenWidth, -1, kScreenHeight, -1};
  for (const Pixel& p : pixels) {
    e = {std::min(e.left, p.x), std::max(e.right, p.x), std::min(e.top, p.y),
         std::max(e.bottom, p.y)};
  }
  return e;
}

class EllipseTest : public testing::ShapeTest {
 protected:
  PixelSet ellipse(float cx, float cy, float radius, const EllipseOptions& options = {}) {
    screen.pixels.fill(0);
    draw_ellipse(screen, cx, cy, radius, 160, options);
    return lit_pixels();
  }
};

TEST(EllipseParameters, AspectFactorAndItsAxis) {
  struct Case {
    std::optional<float> aspect;
    AspectFactor expected;
  };
  // Up to 1 the aspect shrinks the vertical offsets: 0.3 * 256 = 76.8 gives 77. Above 1 its
  // reciprocal shrinks the horizontal ones: 256 / 1.3 = 196.9 gives 197. The factor thus stays
  // within 0 to 256, and an infinite aspect gives 0. No aspect at all means 214.
  const Case cases[] = {
      {std::nullopt, {214, ScaledAxis::vertical}},
      {0.3f, {77, ScaledAxis::vertical}},
      {0.82f, {210, ScaledAxis::vertical}},
      {1.0f, {256, ScaledAxis::vertical}},
      {0.0f, {0, ScaledAxis::vertical}},
      {1.01f, {253, ScaledAxis::horizontal}},
      {1.3f, {197, ScaledAxis::horizontal}},
      {std::numeric_limits<float>::infinity(), {0, ScaledAxis::horizontal}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aspect_factor(c.aspect), c.expected) << c.aspect.value_or(-1.0f);
  }
}

TEST(EllipseParameters, OctantLengthAndAnglePositions) {
  // The octant length is radius / sqrt(2) to the nearest integer: 73 gives 51.6, so 52.
  const std::pair<int, int> octants[] = {{0, 0}, {2, 1}, {7, 5}, {20, 14}, {73, 52}, {30, 21}};
  for (const auto& [radius, octant] : octants) EXPECT_EQ(octant_length(radius), octant) << radius;

  struct Case {
    float angle;
    int octant, position;
  };
  // An eighth of a turn spans R positions, so pi gives 4R = 208 for R = 52. The sign of the angle
  // has no effect here, and a full turn gives 8R = 416 and does not fall back to 0.
  const Case positions[] = {
      {0.0f, 52, 0}, {kPi, 52, 208},       {-kPi, 52, 208},           {kHalfPi, 52, 104},
      {kPi, 5, 20},  {kFullTurn, 52, 416}, {kThreeHalvesPi, 21, 126},
  };
  for (const Case& c : positions) {
    EXPECT_EQ(angle_position(c.angle, c.octant), c.position) << c.angle << " R=" << c.octant;
  }
}

TEST(EllipseParameters, ScalingRoundsHalvesUp) {
  struct Case {
    int factor, offset, scaled;
  };
  // The factor counts in 256ths: 253 * 73 / 256 = 72.1 gives 72. The tie 1.5 goes to 2 and -1.5 to
  // -2, so an offset and its mirror image end equally far from the centre.
  const Case cases[] = {{77, 20, 6}, {253, 73, 72}, {214, 7, 6}, {128, 1, 1},
                        {128, 3, 2}, {128, -3, -2}, {0, 30, 0},  {256, 30, 30}};
  for (const Case& c : cases) {
    EXPECT_EQ(scale_offset(c.factor, c.offset), c.scaled) << c.factor << " x " << c.offset;
  }
}

TEST(EllipseParameters, MouthArc) {
  // The options are start, end and aspect, in that order. An ArcEnd pairs the position with a flag
  // for a negative angle, which keeps the sign that the position drops: -kPi gives 208 with true.
  const EllipseParameters p = ellipse_parameters(73, {kPi, 0.0f, 1.01f});
  EXPECT_EQ(p.radius, 73);
  EXPECT_EQ(p.octant_length, 52);
  EXPECT_EQ(p.aspect, (AspectFactor{253, ScaledAxis::horizontal}));
  EXPECT_EQ(p.start, (ArcEnd{208, false}));
  EXPECT_EQ(p.end, (ArcEnd{0, false}));
  EXPECT_EQ(ellipse_parameters(73, {-kPi, std::nullopt, std::nullopt}).start, (ArcEnd{208, true}));
}

// arc_position runs counterclockwise as seen on the screen: 0 at the right end, 2R at the top.
TEST(EllipseParameters, PointTablePositionsFollowTheAngle) {
  const int radius = 50, octant = octant_length(radius);
  for (int x = 0; x <= 36; ++x) {
    const int y = static_cast<int>(std::lround(std::sqrt(radius * radius - x * x)));
    for (const OutlinePoint& p : outline_points(x, y, octant)) {
      // Rows grow downwards, so dy is negated to get a counterclockwise angle.
      double angle = std::atan2(-p.dy, p.dx);
      // atan2 returns -pi to pi while positions run from 0 to 8R, so angles in the lower half gain
      // a turn. The right end may stand for position 0 or for 8R = 280; the second condition maps
      // the latter to 2 pi.
      if (angle < 0 || (angle == 0 && p.position > 4 * octant)) angle += 2 * std::numbers::pi;
      const double expected = angle * 4 / std::numbers::pi * octant;
      EXPECT_NEAR(p.position, expected, 3.0) << p.dx << ',' << p.dy;
    }
  }
}

TEST_F(EllipseTest, EyeCircleIsExactlyThe36ListedPixels) {
  PixelSet expected;
  const auto add = [&](std::initializer_list<int> columns, std::initializer_list<int> rows) {
    for (int x : columns) {
      for (int y : rows) expected.insert({x, y});
    }
  };
  // Under the default factor 214 a vertical offset of 7 shrinks to 6 (7 * 214 / 256 = 5.9), so the
  // outline covers columns 118 to 132 but only rows 54 to 66.
  add({118, 132}, {58, 59, 60, 61, 62});
  add({119, 131}, {57, 63});
  add({120, 130}, {56, 64});
  add({121, 122, 128, 129}, {55, 65});
  add({123, 124, 125, 126, 127}, {54, 66});
  // Guards the list itself: a set drops a pixel listed twice, and the count would fall short.
  ASSERT_EQ(expected.size(), 36u);
  EXPECT_EQ(ellipse(125, 60, 7), expected);
}

TEST_F(EllipseTest, DegenerateRadiusAndAspect) {
  EXPECT_EQ(ellipse(100, 100, 0), (PixelSet{{100, 100}}));
  EXPECT_EQ(ellipse(100, 100, 0.4f, {kPi, 0.0f, 2.0f}), (PixelSet{{100, 100}}));
  // d = 1 − r is 0 at once: y steps down before x steps on, giving the four neighbours.
  EXPECT_EQ(ellipse(100, 100, 1, {std::nullopt, std::nullopt, 1.0f}),
            (PixelSet{{101, 100}, {100, 99}, {99, 100}, {100, 101}}));
  // Factor 0 folds the outline onto the centre row, leaving a line of 21 pixels without gaps.
  PixelSet segment;
  for (int x = 90; x <= 110; ++x) segment.insert({x, 100});
  EXPECT_EQ(ellipse(100, 100, 10, {std::nullopt, std::nullopt, 0.0f}), segment);
}

TEST_F(EllipseTest, FlatEyeOutlineSpansItsRadii) {
  const PixelSet eye = ellipse(195, 60, 20, {std::nullopt, std::nullopt, 0.3f});
  EXPECT_EQ(extent_of(eye), (Extent{175, 215, 54, 66}));
  for (const Pixel p : {Pixel{175, 60}, Pixel{215, 60}, Pixel{195, 54}, Pixel{195, 66}}) {
    EXPECT_TRUE(eye.contains(p)) << p;
  }
}

TEST_F(EllipseTest, MouthArcIsTheLowerHalfWithBothEnds) {
  const PixelSet mouth = ellipse(160, 100, 73, {kPi, 0.0f, 1.01f});
  // The half width is 253 * 73 / 256 = 72.1, so 72, while the depth stays 73. The start position
  // 208 lies beyond the end position 0, so the arc runs from the left end through the bottom to
  // the right end.
  EXPECT_EQ(extent_of(mouth), (Extent{88, 232, 100, 173}));  // nothing above row 100
  for (const Pixel p : {Pixel{88, 100}, Pixel{232, 100}, Pixel{160, 173}}) {
    EXPECT_TRUE(mouth.contains(p)) << p;
  }
}

// One arc of a circle: a drawn pixel that allowed rejects is an error, and so is a missing pixel
// of ends. The conditions accept the axes, since the ends lie on them.
struct ArcCase {
  const char* name;
  EllipseOptions options;
  std::function<bool(int dx, int dy)> allowed;  // offsets from the centre, rows downwards
  std::vector<Pixel> ends;                      // offsets that must be drawn
};

TEST_F(EllipseTest, ArcsSelectByPositionWithBothEndsIncluded) {
  const Pixel right{30, 0}, top{0, -30}, left{-30, 0}, bottom{0, 30};
  // A missing start counts as position 0 and a missing end as the full turn, which is why "start
  // only" must reach the right end. With start beyond end the arc passes through angle 0.
  const ArcCase cases[] = {
      {"whole",
       {std::nullopt, std::nullopt, 1.0f},
       [](int, int) { return true; },
       {right, top, left, bottom}},
      {"start only",
       {kHalfPi, std::nullopt, 1.0f},
       [](int dx, int dy) { return !(dx > 0 && dy < 0); },
       {top, left, bottom, right}},
      {"end only",
       {std::nullopt, kHalfPi, 1.0f},
       [](int dx, int dy) { return dx >= 0 && dy <= 0; },
       {right, top}},
      {"start before end",
       {kHalfPi, kPi, 1.0f},
       [](int dx, int dy) { return dx <= 0 && dy <= 0; },
       {top, left}},
      {"through angle 0",
       {kThreeHalvesPi, kHalfPi, 1.0f},
       [](int dx, int) { return dx >= 0; },
       {bottom, right, top}},
  };
  const PixelSet circle = ellipse(160, 100, 30, {std::nullopt, std::nullopt, 1.0f});
  for (const ArcCase& c : cases) {
    const PixelSet arc = ellipse(160, 100, 30, c.options);
    for (const Pixel& p : arc) {
      EXPECT_TRUE(circle.contains(p)) << c.name << p;
      EXPECT_TRUE(c.allowed(p.x - 160, p.y - 100)) << c.name << p;
    }
    for (const Pixel& e : c.ends) EXPECT_TRUE(arc.contains({160 + e.x, 100 + e.y})) << c.name << e;
  }
}

TEST_F(EllipseTest, NegativeAngleAddsARadiusLineFromThatEnd) {
  const PixelSet arc = ellipse(160, 100, 30, {kHalfPi, kPi, 1.0f});
  PixelSet vertical, horizontal;
  for (int i = 0; i <= 30; ++i) {
    // Aspect 1.0 puts the top end at row 70 and the left end at column 130, so each line has 31
    // pixels, with both the end and the centre included.
    vertical.insert({160, 70 + i});
    horizontal.insert({130 + i, 100});
  }
  struct Case {
    const char* name;
    EllipseOptions options;
    std::vector<const PixelSet*> parts;
  };
  const Case cases[] = {
      {"negative start", {-kHalfPi, kPi, 1.0f}, {&arc, &vertical}},
      {"negative end", {kHalfPi, -kPi, 1.0f}, {&arc, &horizontal}},
      {"both negative", {-kHalfPi, -kPi, 1.0f}, {&arc, &vertical, &horizontal}},
  };
  for (const Case& c : cases) {
    PixelSet expected;
    for (const PixelSet* part : c.parts) expected.insert(part->begin(), part->end());
    EXPECT_EQ(ellipse(160, 100, 30, c.options), expected) << c.name;
  }
}

TEST_F(EllipseTest, OffScreenCentreDrawsExactlyItsOnScreenPixels) {
  // Radius 50 fits the screen whole around (160, 100), so this drawing, moved and cut at the
  // edges, serves as the reference for the other centres.
  const PixelSet centred = ellipse(160, 100, 50);
  const std::pair<int, int> centres[] = {{160, 0}, {0, 100}, {320, 100}, {160, 200}};
  for (const auto& [cx, cy] : centres) {
    PixelSet expected;
    for (const Pixel& p : centred) {
      const Pixel moved{p.x - 160 + cx, p.y - 100 + cy};
      if (moved.x >= 0 && moved.x < kScreenWidth && moved.y >= 0 && moved.y < kScreenHeight) {
        expected.insert(moved);
      }
    }
    EXPECT_EQ(ellipse(static_cast<float>(cx), static_cast<float>(cy), 50), expected)
        << cx << ',' << cy;
  }
}

// A start angle of 0 selects every arc_position, through the table of points with their
// positions; the whole outline must be the same pixels, inside the screen, across its edges,
// with either axis scaled.
TEST_F(EllipseTest, TheWholeOutlineIsTheArcFromAngleZero) {
  const struct {
    float cx, cy, radius;
    std::optional<float> aspect;
  } cases[] = {
      {160, 100, 100, {}},  {125, 60, 7, {}},      {155, 120, 60, 0.5f}, {160, 100, 73, 1.01f},
      {160, 100, 90, 1.3f}, {160, 100, 99, 3.0f},  {10, 190, 40, {}},    {300, 5, 80, 2.0f},
      {160, 0, 150, 0.0f},  {-20, 100, 60, 0.82f}, {160, 100, 0, {}},    {319, 199, 1, {}},
      {160, 100, 400, {}},
  };
  for (const auto& c : cases) {
    // An absent start and a start of 0.0f are different options, though they must select the same
    // pixels. At radius 400 the screen lies wholly inside the outline, so both sets are empty.
    const PixelSet whole = ellipse(c.cx, c.cy, c.radius, {std::nullopt, std::nullopt, c.aspect});
    const PixelSet from_zero = ellipse(c.cx, c.cy, c.radius, {0.0f, std::nullopt, c.aspect});
    EXPECT_EQ(whole, from_zero) << c.cx << ", " << c.cy << " r " << c.radius;
  }
}

TEST_F(EllipseTest, CentreFarOffOrNotANumberDrawsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, float> centres[] = {{-1000, 100}, {160, 500},   {nan, 100},
                                             {160, nan},   {40000, 100}, {160, -40000}};
  for (const auto& [cx, cy] : centres) {
    EXPECT_TRUE(ellipse(cx, cy, 32000, {std::nullopt, std::nullopt, 1.0f}).empty())
        << cx << ',' << cy;
  }
}

TEST_F(EllipseTest, InvalidArgumentsRaiseTheirErrorAndDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The smallest single above a full turn; the "full turn" case shows that the limit itself is
  // accepted.
  const float beyond_turn = std::nextafter(kFullTurn, 7.0f);
  struct Case {
    const char* name;
    float radius;
    int colour;
    EllipseOptions options;
    int error;
  };
  // Error 0 means that nothing is raised. The sign is judged before rounding: -0.4 is refused
  // although 0.4 draws, and minus infinity is an illegal call and not an overflow. 32767.4 rounds
  // to 32767 and passes; 32767.5 goes to the even 32768 and overflows.
  const Case cases[] = {
      {"largest radius", 32767.4f, 1, {}, 0},
      {"full turn", 10, 1, {kFullTurn, -kFullTurn, std::nullopt}, 0},
      {"colour below -1", 10, -2, {}, kIllegalFunctionCall},
      {"negative radius", -0.4f, 1, {}, kIllegalFunctionCall},
      {"NaN radius", nan, 1, {}, kIllegalFunctionCall},
      {"minus infinite radius", -inf, 1, {}, kIllegalFunctionCall},
      {"radius rounds to 32768", 32767.5f, 1, {}, kOverflow},
      {"infinite radius", inf, 1, {}, kOverflow},
      {"start beyond 2 pi", 10, 1, {beyond_turn, std::nullopt, std::nullopt}, kIllegalFunctionCall},
      {"end beyond -2 pi", 10, 1, {std::nullopt, -beyond_turn, std::nullopt}, kIllegalFunctionCall},
      {"NaN angle", 10, 1, {nan, std::nullopt, std::nullopt}, kIllegalFunctionCall},
      {"NaN aspect", 10, 1, {std::nullopt, std::nullopt, nan}, kIllegalFunctionCall},
      {"negative aspect", 10, 1, {std::nullopt, std::nullopt, -0.5f}, kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    screen.pixels.fill(0);
    EXPECT_EQ(
        error_number_of([&] { draw_ellipse(screen, 160, 100, c.radius, c.colour, c.options); }),
        c.error)
        << c.name;
    if (c.error != 0) {
      EXPECT_TRUE(lit_pixels().empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace vortex::gfx
