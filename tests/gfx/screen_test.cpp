/*
 * Checks the screen's state and its simplest drawing: entering graphics mode, the default palette
 * and writes to it, single pixels, clearing, and filled and outlined boxes. The fixture supplies a
 * screen already in graphics mode, and each test changes it and then inspects pixels, palette
 * entries or the cursor directly. Palette writes depend on order, since the write index and the
 * position within a red, green, blue triple carry over from call to call. Box tests state the
 * expected picture as rectangles, and expect_exactly compares the whole screen with them, so stray
 * pixels fail too.
 */
#include "gfx/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "gfx/gfx_fixture.h"

namespace vortex::gfx {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// An inclusive rectangle of pixels, all on the screen.
struct Rect {
  // Both corners belong to the rectangle, so equal left and right describe one column.
  int left, top, right, bottom;
};

class ScreenTest : public GfxTest {
 protected:
  // Every pixel inside one of the runs holds colour, every other pixel 0.
  void expect_exactly(const std::vector<Rect>& runs, std::uint8_t colour) const {
    // Marking pixels in a map lets runs overlap, as the edges of a box do at its corners. The
    // colour passed in must not be 0, or a missing pixel would look like background.
    std::array<bool, kPixelCount> expected{};
    for (const Rect& r : runs)
      for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) expected[y * kScreenWidth + x] = true;
    int wrong = 0;
    for (int i = 0; i < kPixelCount; ++i) {
      // The counter moves only on a mismatch: the first five are reported one by one, and the rest
      // only add to the total.
      if (screen.pixels[i] != (expected[i] ? colour : 0) && wrong++ < 5) {
        ADD_FAILURE() << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ") holds "
                      << int{screen.pixels[i]};
      }
    }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(ScreenTest, EnteringGraphicsModeSetsTheInitialState) {
  // The fields are set to other values first, so one that enter_graphics_mode left alone would
  // show.
  Screen used;
  used.pixels.fill(9);
  used.text_colour = 3;
  used.cursor_row = 12;
  used.cursor_column = 30;
  enter_graphics_mode(used);
  EXPECT_TRUE(used.graphics_mode);
  EXPECT_EQ(std::count(used.pixels.begin(), used.pixels.end(), 0), kPixelCount);
  EXPECT_EQ(used.palette.entries[7], (Rgb{42, 42, 42}));
  EXPECT_EQ(used.text_colour, 15);
  EXPECT_EQ(used.background_colour, 0);
  EXPECT_EQ(used.cursor_row, 1);
  EXPECT_EQ(used.cursor_column, 1);
}

TEST(DefaultPalette, StartsWithTheSixteenStandardColours) {
  // Bits 0, 1 and 2 of the entry number add 42 to blue, green and red, and bit 3 adds 21 to all
  // three. Entry 6 is the exception: its green is 21, not 42.
  const std::array<Rgb, 16> standard = {{
      {0, 0, 0},
      {0, 0, 42},
      {0, 42, 0},
      {0, 42, 42},
      {42, 0, 0},
      {42, 0, 42},
      {42, 21, 0},
      {42, 42, 42},
      {21, 21, 21},
      {21, 21, 63},
      {21, 63, 21},
      {21, 63, 63},
      {63, 21, 21},
      {63, 21, 63},
      {63, 63, 21},
      {63, 63, 63},
  }};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(default_palette()[i], standard[i]) << "entry " << i;
}

TEST(DefaultPalette, Entries16To31AreAGreyRamp) {
  // The levels rise by uneven steps of 3 to 7, so they are listed and not computed.
  const int levels[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) {
    const auto level = static_cast<std::uint8_t>(levels[i]);
    EXPECT_EQ(default_palette()[16 + i], (Rgb{level, level, level})) << "entry " << 16 + i;
  }
}

TEST(DefaultPalette, HueGroupsRunFromBlueRoundTheColourCircle) {
  struct Case {
    int entry;
    Rgb rgb;
  };
  // A group has 24 hues, with four entries between neighbouring primary and mixed colours: 32 is
  // blue, 36 magenta, 40 red. Groups differ in their largest component (63 from entry 32, 28 from
  // 104, 16 from 176) and in how far the smallest is raised. Nine groups end at 32 + 9 × 24 - 1 =
  // 247, and the entries after that are black.
  const Case cases[] = {
      {32, {0, 0, 63}},   {33, {16, 0, 63}},   {36, {63, 0, 63}},   {40, {63, 0, 0}},
      {44, {63, 63, 0}},  {48, {0, 63, 0}},    {52, {0, 63, 63}},   {55, {0, 16, 63}},
      {56, {31, 31, 63}}, {64, {63, 31, 31}},  {80, {45, 45, 63}},  {104, {0, 0, 28}},
      {112, {28, 0, 0}},  {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},
      {200, {8, 8, 16}},  {224, {11, 11, 16}}, {247, {11, 12, 16}},
  };
  for (const Case& c : cases) EXPECT_EQ(default_palette()[c.entry], c.rgb) << "entry " << c.entry;
  for (int i = 248; i < 256; ++i) EXPECT_EQ(default_palette()[i], (Rgb{0, 0, 0})) << "entry " << i;
}

TEST_F(ScreenTest, PaletteWritesFillEntriesInOrderRedGreenBlue) {
  // The index is set once; the 768 writes that follow rely on it advancing after each triple.
  palette_set_write_index(screen, 0);
  for (int entry = 0; entry < 256; ++entry) {
    palette_write_component(screen, entry % 64);
    palette_write_component(screen, (entry / 4) % 64);
    palette_write_component(screen, 63 - entry % 64);
  }
  for (int entry = 0; entry < 256; ++entry) {
    const Rgb expected{static_cast<std::uint8_t>(entry % 64),
                       static_cast<std::uint8_t>((entry / 4) % 64),
                       static_cast<std::uint8_t>(63 - entry % 64)};
    ASSERT_EQ(screen.palette.entries[entry], expected) << "entry " << entry;
  }
  // The index wrapped: the next three writes are entry 0 again.
  for (int i = 0; i < 3; ++i) palette_write_component(screen, 7);
  EXPECT_EQ(screen.palette.entries[0], (Rgb{7, 7, 7}));
  // Entry 1 still holds its value from the loop, so the three extra writes went no further than
  // entry 0.
  EXPECT_EQ(screen.palette.entries[1], (Rgb{1, 0, 62}));
}

TEST_F(ScreenTest, AnEntryChangesOnlyWhenItsBlueIsWritten) {
  palette_set_write_index(screen, 7);
  palette_write_component(screen, 1);
  palette_write_component(screen, 2);
  // Red and green are held back until blue arrives, so the entry still shows its default grey.
  EXPECT_EQ(screen.palette.entries[7], (Rgb{42, 42, 42}));
  palette_write_component(screen, 3);
  EXPECT_EQ(screen.palette.entries[7], (Rgb{1, 2, 3}));
  EXPECT_EQ(screen.palette.write_index, 8);
}

TEST_F(ScreenTest, SettingTheIndexTakesItMod256AndRestartsAtRed) {
  palette_set_write_index(screen, 3);
  palette_write_component(screen, 50);  // dropped: the index is set again before blue
  palette_set_write_index(screen, 257);
  palette_write_component(screen, 10);
  palette_write_component(screen, 20);
  palette_write_component(screen, 30);
  EXPECT_EQ(screen.palette.entries[1], (Rgb{10, 20, 30}));
  // The default colour is intact, so the lone red of 50 reached neither entry 3 nor, as checked
  // above, entry 1.
  EXPECT_EQ(screen.palette.entries[3], (Rgb{0, 42, 42}));
  palette_set_write_index(screen, 255);
  for (int v : {4, 5, 6 + 64}) palette_write_component(screen, v);  // components are 6-bit
  EXPECT_EQ(screen.palette.entries[255], (Rgb{4, 5, 6}));
  EXPECT_EQ(screen.palette.write_index, 0);
}

TEST_F(ScreenTest, SetPixelRoundsTiesToEvenAndClips) {
  struct Case {
    float x, y;
    int column, row;  // -1: nothing drawn
  };
  // Rounding comes before the test against the edges: 319.5 goes to the even 320 and is off the
  // screen, while -0.5 goes to 0 and is drawn in column 0.
  const Case cases[] = {
      {318.5f, 0, 318, 0},  {319.5f, 0, -1, -1}, {0.5f, 0, 0, 0},       {1.5f, 0, 2, 0},
      {-0.5f, 3, 0, 3},     {-0.6f, 3, -1, -1},  {10, 198.5f, 10, 198}, {10, 199.5f, -1, -1},
      {319, 199, 319, 199}, {-1, 10, -1, -1},    {10, 200, -1, -1},
  };
  for (const Case& c : cases) {
    screen.pixels.fill(0);
    set_pixel(screen, c.x, c.y, 5);
    if (c.column < 0) {
      // Counting over the whole screen also catches a column past an edge that lands in a
      // neighbouring row.
      EXPECT_EQ(count(5), 0) << c.x << ", " << c.y;
    } else {
      EXPECT_EQ(count(5), 1) << c.x << ", " << c.y;
      EXPECT_EQ(at(c.column, c.row), 5) << c.x << ", " << c.y;
      EXPECT_EQ(read_pixel(screen, c.x, c.y), 5) << c.x << ", " << c.y;
    }
  }
}

TEST_F(ScreenTest, ResetPixelWritesTheBackground) {
  set_pixel(screen, 4, 5, 99);
  reset_pixel(screen, 4.4f, 5.4f);
  EXPECT_EQ(at(4, 5), 0);
  reset_pixel(screen, -3, 5);  // off the screen: nothing, no fault
  EXPECT_EQ(count(0), kPixelCount);
}

TEST_F(ScreenTest, ReadPixelIsMinusOneOnlyOffTheScreen) {
  // Colour 255 has the same low byte as -1, so this shows that the two results stay distinct.
  screen.pixels.fill(255);
  EXPECT_EQ(read_pixel(screen, -1, 10), -1);
  EXPECT_EQ(read_pixel(screen, 10, 200), -1);
  EXPECT_EQ(read_pixel(screen, 319.5f, 0), -1);
  EXPECT_EQ(read_pixel(screen, 0, 0), 255);
  EXPECT_EQ(read_pixel(screen, 319, 199), 255);
  // Putting back what was read off the screen draws nothing.
  set_pixel(screen, -1, 10, read_pixel(screen, -1, 10));
  EXPECT_EQ(count(255), kPixelCount);
}

TEST_F(ScreenTest, UnrepresentableCoordinatesAreOffTheScreen) {
  // The last two values round to 32768 and -32769, each one step outside the signed 16-bit range.
  const float bad[] = {kNaN, kInf, -kInf, 1e9f, -1e9f, 32767.5f + 1, -32769.0f};
  for (const float v : bad) {
    set_pixel(screen, v, 0, 9);
    set_pixel(screen, 0, v, 9);
    reset_pixel(screen, v, v);
    EXPECT_EQ(read_pixel(screen, v, 0), -1) << v;
    EXPECT_EQ(read_pixel(screen, 0, v), -1) << v;
    // One bad coordinate drops the whole box, even though the opposite corner is on the screen.
    draw_box(screen, v, 0, 10, 10, 9);
    draw_box(screen, 0, 0, 10, v, 9);
    fill_box(screen, 0, v, 10, 10, 9);
    // With an infinite v, clamping the corners would fill the screen; nothing may be drawn.
    fill_box(screen, -v, -v, v, v, 9);
  }
  EXPECT_EQ(count(0), kPixelCount);
}

TEST_F(ScreenTest, ClearScreenKeepsPaletteAndTextColour) {
  screen.pixels.fill(77);
  screen.palette.entries[7] = {1, 2, 3};
  screen.text_colour = 200;
  // The cursor is moved away from row 1, column 1 first, so that its return there can be seen.
  screen.cursor_row = 9;
  screen.cursor_column = 41;
  clear_screen(screen);
  EXPECT_EQ(count(0), kPixelCount);
  EXPECT_EQ(screen.palette.entries[7], (Rgb{1, 2, 3}));
  EXPECT_EQ(screen.text_colour, 200);
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_column, 1);
}

struct BoxCase {
  const char* name;
  float x1, y1, x2, y2;
  std::vector<Rect> runs;  // the pixels drawn
};

TEST_F(ScreenTest, FillBoxFillsTheClampedRectangle) {
  // A box that overlaps the screen is cut to it, but one wholly outside draws nothing and is not
  // squeezed onto the border. In the rounding case, rows 20.6 and 20.5 become 21 and 20, so both
  // are filled.
  const BoxCase cases[] = {
      {"whole screen", 0, 0, 320, 200, {{0, 0, 319, 199}}},
      {"widest coordinates", -32768, -32768, 32767, 32767, {{0, 0, 319, 199}}},
      {"corners swapped, bottom clamped", 310, 185, 280, 210, {{280, 185, 310, 199}}},
      {"both corner rows and columns", 10.4f, 20.6f, 12.5f, 20.5f, {{10, 20, 12, 21}}},
      {"single pixel", 5, 5, 5, 5, {{5, 5, 5, 5}}},
      {"right of the screen", 320, 0, 400, 50, {}},
      {"below the screen", 0, 200, 50, 250, {}},
      {"above the screen", 0, -5, 50, -1, {}},
      {"left of the screen", -10, 0, -1, 50, {}},
  };
  for (const BoxCase& c : cases) {
    // Mismatches are reported inside expect_exactly, which doesn't know the case, so the trace
    // adds its name.
    SCOPED_TRACE(c.name);
    screen.pixels.fill(0);
    fill_box(screen, c.x1, c.y1, c.x2, c.y2, 6);
    expect_exactly(c.runs, 6);
  }
}

TEST_F(ScreenTest, DrawBoxClipsEachEdgeOnItsOwn) {
  // Unlike a filled box, an outline isn't pulled in to the border: an edge that lies off the
  // screen is left out, and the others are cut where they leave it. With a corner at row 200 the
  // bottom edge is missing and the sides stop at row 199, and a box around the screen draws
  // nothing.
  const BoxCase cases[] = {
      {"inside",
       10,
       20,
       30,
       40,
       {{10, 20, 30, 20}, {10, 40, 30, 40}, {10, 20, 10, 40}, {30, 20, 30, 40}}},
      {"corners swapped",
       30,
       40,
       10,
       20,
       {{10, 20, 30, 20}, {10, 40, 30, 40}, {10, 20, 10, 40}, {30, 20, 30, 40}}},
      {"corner at row 200",
       10,
       50,
       100,
       200,
       {{10, 50, 100, 50}, {10, 50, 10, 199}, {100, 50, 100, 199}}},
      {"left edge off", -10, 10, 20, 30, {{0, 10, 20, 10}, {0, 30, 20, 30}, {20, 10, 20, 30}}},
      {"top edge above", 10, -1, 20, 10, {{10, 0, 10, 10}, {20, 0, 20, 10}, {10, 10, 20, 10}}},
      {"around the screen", -5, -5, 325, 205, {}},
      {"on the screen border",
       0,
       0,
       319,
       199,
       {{0, 0, 319, 0}, {0, 199, 319, 199}, {0, 0, 0, 199}, {319, 0, 319, 199}}},
      {"degenerate to a line", 5, 5, 5, 10, {{5, 5, 5, 10}}},
      {"single pixel", 7, 7, 7, 7, {{7, 7, 7, 7}}},
      {"wholly off", 400, 10, 500, 20, {}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen.pixels.fill(0);
    draw_box(screen, c.x1, c.y1, c.x2, c.y2, 6);
    expect_exactly(c.runs, 6);
  }
}

}  // namespace
}  // namespace vortex::gfx
