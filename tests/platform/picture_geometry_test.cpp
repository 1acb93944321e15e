#ifdef VORTEX_HAVE_WINDOW
#include "platform/sdl/picture_geometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vortex::platform {
namespace {

constexpr auto k43 = PixelAspect::four_by_three;
constexpr auto kSquare = PixelAspect::square;

TEST(WindowSize, IsTheScaledFourByThreeOrSquarePicture) {
  EXPECT_EQ(window_size(PixelAspect::four_by_three, 3), (Size{960, 720}));
  EXPECT_EQ(window_size(PixelAspect::four_by_three, 1), (Size{320, 240}));
  EXPECT_EQ(window_size(PixelAspect::square, 3), (Size{960, 600}));
  EXPECT_EQ(window_size(PixelAspect::square, 5), (Size{1600, 1000}));
}

TEST(ChooseWindow, NeverLargerThanTheUsableAreaAndWholeMultiplesNearestTheShape) {
  const Size hd{1920, 1050};
  const struct {
    PixelAspect aspect;
    int scale;
    bool integer_scale;
    Size usable;
    Size window;
    const char* note;
  } cases[] = {
      {k43, 3, false, hd, {960, 720}, ""},
      {k43, 4, false, hd, {1280, 960}, ""},
      {k43,
       5,
       false,
       hd,
       {1280, 960},
       "--scale 5 (1600x1200) is larger than the display's 1920x1050; playing at --scale 4"},
      {k43,
       64,
       false,
       {800, 600},
       {640, 480},
       "--scale 64 (20480x15360) is larger than the display's 800x600; playing at --scale 2"},
      {k43,
       3,
       false,
       {300, 200},
       {320, 240},
       "--scale 3 (960x720) is larger than the display's 300x200; playing at --scale 1"},
      {kSquare, 5, false, hd, {1600, 1000}, ""},
      {kSquare, 3, true, hd, {960, 600}, ""},
      // Not 960x600 (16:10): 3x4 multiples, the nearest shape within the width of --scale 3.
      {k43,
       3,
       true,
       hd,
       {960, 800},
       "--integer-scale: a 960x800 window, 3x4 whole multiples, pixels 1.33 times as tall as "
       "wide, the nearest to 1.2 within --scale 3 on this display (5x6 at --scale 5 is exact)"},
      {k43, 5, true, {1920, 1200}, {1600, 1200}, ""},
      {k43,
       5,
       true,
       hd,
       {1280, 1000},
       "--scale 5 (1600x1200) is larger than the display's 1920x1050; playing at --scale 4; "
       "--integer-scale: a 1280x1000 window, 4x5 whole multiples, pixels 1.25 times as tall as "
       "wide, the nearest to 1.2 within --scale 4 on this display (5x6 at --scale 5 is exact)"},
  };
  for (const auto& c : cases) {
    const WindowChoice choice = choose_window(c.aspect, c.scale, c.integer_scale, c.usable);
    EXPECT_EQ(choice.size, c.window)
        << c.scale << " on " << c.usable.width << "x" << c.usable.height;
    EXPECT_EQ(choice.note, c.note);
    // The window's own picture is the one chosen: whole multiples filling it exactly.
    if (c.integer_scale) {
      const PictureGeometry g = picture_geometry(choice.size, c.aspect, true);
      EXPECT_EQ(g.picture, (Rect{0, 0, choice.size.width, choice.size.height}));
    }
  }
}

struct Case {
  Size output;
  PixelAspect aspect;
  bool integer_scale;
  PictureGeometry expected;
};

// "1920x1080 4:3 pixels, whole multiples": the output, the pixel shape and the scaling.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.output.width << "x" << c.output.height << (c.aspect == k43 ? " 4:3" : " square")
       << " pixels" << (c.integer_scale ? ", whole multiples" : "");
}

// Named after the output and the pixel shape, e.g. Fitted/PictureGeometryTest.
// PlacesAndEnlargesThePicture/out_1920x1080_four_by_three.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return "out_" + std::to_string(c.output.width) + "x" + std::to_string(c.output.height) +
         (c.aspect == k43 ? "_four_by_three" : "_square");
}

class PictureGeometryTest : public ::testing::TestWithParam<Case> {};

TEST_P(PictureGeometryTest, PlacesAndEnlargesThePicture) {
  const Case& c = GetParam();
  const PictureGeometry got = picture_geometry(c.output, c.aspect, c.integer_scale);
  EXPECT_EQ(got.picture, c.expected.picture) << got.picture.x << "," << got.picture.y << " "
                                             << got.picture.width << "x" << got.picture.height;
  EXPECT_EQ(got.prescale_x, c.expected.prescale_x);
  EXPECT_EQ(got.prescale_y, c.expected.prescale_y);
  EXPECT_EQ(got.whole_multiples, c.expected.whole_multiples);
}

INSTANTIATE_TEST_SUITE_P(
    Fitted, PictureGeometryTest,
    ::testing::Values(
        // The default window is filled exactly; 3x3 is the largest whole enlargement inside.
        Case{{960, 720}, k43, false, {{0, 0, 960, 720}, 3, 3, false}},
        // A 1920x1080 display: 1440x1080 centred, bars of 240 at each side.
        Case{{1920, 1080}, k43, false, {{240, 0, 1440, 1080}, 4, 5, false}},
        // 1600x1200 is exactly 5x6: pixels 1.2 times as tall as wide.
        Case{{1600, 1200}, k43, false, {{0, 0, 1600, 1200}, 5, 6, false}},
        // A tall window gets bars above and below.
        Case{{800, 1000}, k43, false, {{0, 200, 800, 600}, 2, 3, false}},
        // 1366 wide: 4/3 of 768 is 1024, odd bar widths round the picture to the left.
        Case{{1366, 768}, k43, false, {{171, 0, 1024, 768}, 3, 3, false}},
        // Smaller than the screen: shrunk, no enlargement.
        Case{{100, 100}, k43, false, {{0, 12, 100, 75}, 1, 1, false}},
        Case{{0, 0}, k43, false, {{0, 0, 0, 0}, 1, 1, false}},
        // Square pixels: 8:5.
        Case{{960, 600}, kSquare, false, {{0, 0, 960, 600}, 3, 3, false}},
        Case{{1920, 1080}, kSquare, false, {{96, 0, 1728, 1080}, 5, 5, false}},
        Case{{960, 720}, kSquare, false, {{0, 60, 960, 600}, 3, 3, false}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    WholeMultiples, PictureGeometryTest,
    ::testing::Values(
        // 5x6 is exact where it fits.
        Case{{1600, 1200}, k43, true, {{0, 0, 1600, 1200}, 5, 6, true}},
        // On 1080 lines, 4x5 (pixels 1.25 times as tall) comes closest to the 4:3 shape.
        Case{{1920, 1080}, k43, true, {{320, 40, 1280, 1000}, 4, 5, true}},
        // In the default window only square multiples fit; the largest of them.
        Case{{960, 720}, k43, true, {{0, 60, 960, 600}, 3, 3, true}},
        // Width-bound: 3x4 (1.33) beats 3x3 and 2x2 (1.0) and 2x3 (1.5).
        Case{{1000, 1080}, k43, true, {{20, 140, 960, 800}, 3, 4, true}},
        Case{{1920, 1080}, kSquare, true, {{160, 40, 1600, 1000}, 5, 5, true}},
        Case{{320, 200}, kSquare, true, {{0, 0, 320, 200}, 1, 1, true}},
        // Too small for any whole multiple: the fitted picture.
        Case{{300, 200}, k43, true, {{16, 0, 267, 200}, 1, 1, false}}),
    case_name);

}  // namespace
}  // namespace vortex::platform
#endif
