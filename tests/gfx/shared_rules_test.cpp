// The rules every drawing operation shares, one table each: the colour argument (its low eight
// bits; -1 the text colour, except for set_pixel), and no drawing or reading before
// enter_graphics_mode (run-time error 5).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gfx/gfx_fixture.h"
#include "gfx/runtime_error.h"
#include "gfx/screen.h"
#include "gfx/shapes.h"

namespace vortex::gfx {
namespace {

// An operation drawing (or reading) the single pixel (50, 50) in a colour.
struct Operation {
  const char* name;
  std::function<void(Screen&, int colour)> call;
  bool minus_one_is_text_colour;  // otherwise -1 is taken as its low byte, 255
  bool rejects_below_minus_one;   // a colour below -1 is run-time error 5
};

const std::vector<Operation>& drawing_operations() {
  static const std::vector<Operation> operations = {
      {"set_pixel", [](Screen& s, int c) { set_pixel(s, 50, 50, c); }, false, false},
      {"draw_box", [](Screen& s, int c) { draw_box(s, 50, 50, 50, 50, c); }, true, false},
      {"fill_box", [](Screen& s, int c) { fill_box(s, 50, 50, 50, 50, c); }, true, false},
      {"draw_line", [](Screen& s, int c) { draw_line(s, 50, 50, 50, 50, c); }, true, false},
      {"draw_ellipse", [](Screen& s, int c) { draw_ellipse(s, 50, 50, 0, c); }, true, true},
      // Bounded by a colour no case paints, so the fill covers the screen.
      {"flood_fill", [](Screen& s, int c) { flood_fill(s, 50, 50, c, 99); }, true, false},
  };
  return operations;
}

struct ColourCase {
  const Operation* operation;
  int colour;
  std::uint8_t low_byte;  // colour mod 256, as a byte
};

void PrintTo(const ColourCase& c, std::ostream* out) {
  *out << c.operation->name << " in colour " << c.colour;
}

std::vector<ColourCase> colour_cases() {
  const std::pair<int, std::uint8_t> colours[] = {{7, 7},    {255, 255}, {256, 0},  {300, 44},
                                                  {-1, 255}, {-2, 254},  {-256, 0}, {-300, 212}};
  std::vector<ColourCase> cases;
  for (const Operation& op : drawing_operations()) {
    for (const auto& [colour, low_byte] : colours) {
      // draw_ellipse rejects a colour below -1: a case of its table of errors.
      if (colour < -1 && op.rejects_below_minus_one) continue;
      cases.push_back({&op, colour, low_byte});
    }
  }
  return cases;
}

class ColourArgument : public GfxTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourArgument, IsItsLowByteAndMinusOneTheTextColour) {
  const ColourCase& c = GetParam();
  screen.text_colour = 77;
  screen.pixels[50 * kScreenWidth + 50] = 200;
  c.operation->call(screen, c.colour);
  const std::uint8_t expected =
      c.colour == -1 && c.operation->minus_one_is_text_colour ? 77 : c.low_byte;
  EXPECT_EQ(at(50, 50), expected);
}

std::string case_name(int colour) {
  return colour < 0 ? "minus_" + std::to_string(-colour) : std::to_string(colour);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, ColourArgument, ::testing::ValuesIn(colour_cases()),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                           return std::string(info.param.operation->name) + "_" +
                                  case_name(info.param.colour);
                         });

// ---------------------------------------------------------------------------------------

struct ModeCase {
  const char* name;
  std::function<void(Screen&)> call;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

class BeforeGraphicsMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(BeforeGraphicsMode, IsAnIllegalFunctionCallThatChangesNothing) {
  Screen screen;  // not yet in graphics mode
  screen.pixels.fill(9);
  try {
    GetParam().call(screen);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), 5);
    EXPECT_EQ(error.text(), "Appel de fonction interdit");
  }
  EXPECT_EQ(std::count(screen.pixels.begin(), screen.pixels.end(), 9), kPixelCount);
}

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, BeforeGraphicsMode,
    ::testing::Values(ModeCase{"set_pixel", [](Screen& s) { set_pixel(s, 1, 1, 4); }},
                      ModeCase{"reset_pixel", [](Screen& s) { reset_pixel(s, 1, 1); }},
                      ModeCase{"read_pixel", [](Screen& s) { read_pixel(s, 1, 1); }},
                      ModeCase{"draw_box", [](Screen& s) { draw_box(s, 0, 0, 9, 9, 4); }},
                      ModeCase{"fill_box", [](Screen& s) { fill_box(s, 0, 0, 9, 9, 4); }},
                      ModeCase{"draw_line", [](Screen& s) { draw_line(s, 0, 0, 10, 10, 1); }},
                      ModeCase{"draw_ellipse", [](Screen& s) { draw_ellipse(s, 160, 100, 10, 1); }},
                      ModeCase{"flood_fill", [](Screen& s) { flood_fill(s, 160, 100, 2, 1); }}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vortex::gfx
