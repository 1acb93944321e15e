/*
 * Exercises printing on the screen's 8x8 text grid: which pixels a character overwrites, when the
 * cursor wraps, when the grid scrolls and which positions and colours are refused. A typical test
 * places the cursor with locate, prints, then compares whole cells with the font and the cursor
 * with a row and column. Cursor, colour and pixels all live in the fixture's screen and carry over
 * from call to call, so the loops that print repaint the screen and place the cursor again on each
 * pass.
 */
#include "gfx/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gfx/font8x8.h"
#include "gfx/gfx_fixture.h"
#include "gfx/runtime_error.h"

namespace vortex::gfx {
namespace {

class TextTest : public GfxTest {
 protected:
  // Every pixel row y holds colour 100 + y % 100, so moved rows can be told apart.
  void paint_rows() {
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        screen.pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>(100 + y % 100);
  }
  // Values run from 100 to 199, so a painted row never looks like a cleared one, and a shift by 8
  // rows changes every row's value.
  std::uint8_t painted(int y) const { return static_cast<std::uint8_t>(100 + y % 100); }

  // The cell at text row, column shows code in colour on 0, every one of its 64 pixels.
  void expect_cell(int row, int column, unsigned char code, std::uint8_t colour) const {
    // Grid positions count from 1 and pixels from 0: row 3, column 10 starts at x 72, y 16.
    const int left = 8 * (column - 1);
    const int top = 8 * (row - 1);
    int wrong = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Bit 7 of a font row is its leftmost pixel.
        const bool set = kFont8x8[code][y] & (0x80 >> x);
        // Mismatches are added up so that a bad cell gives one failure, not up to 64.
        wrong += at(left + x, top + y) != (set ? colour : 0);
      }
    EXPECT_EQ(wrong, 0) << "cell " << row << ", " << column << " code " << int{code};
  }

  void expect_cursor(int row, int column) const {
    EXPECT_EQ(screen.cursor_row, row);
    EXPECT_EQ(screen.cursor_column, column);
  }
};

TEST_F(TextTest, PrintFillsExactlyTheCellsOfTheText) {
  // 99 is neither the text colour nor 0, so pixels missed inside the word or touched outside it
  // show in the counts.
  fill_box(screen, 0, 0, 319, 199, 99);
  set_text_colour(screen, 200);
  locate(screen, 3, 10);
  print_text(screen, "FORSAKEN", true);
  const std::string word = "FORSAKEN";
  for (int i = 0; i < 8; ++i) expect_cell(3, 10 + i, word[i], 200);
  // Pixel columns 72 to 135, rows 16 to 23: 512 pixels, all text colour or 0.
  EXPECT_EQ(count_in(72, 16, 135, 23, 200) + count_in(72, 16, 135, 23, 0), 512);
  EXPECT_EQ(count(99), kPixelCount - 512);
  expect_cursor(4, 1);
}

TEST_F(TextTest, ACellReplacesWhateverWasUnderIt) {
  struct Case {
    const char* text;
    int colour;
  };
  const Case cases[] = {{"*", 15}, {" ", 15}, {"$=", 0}, {"dzz", 0}};
  for (const Case& c : cases) {
    fill_box(screen, 0, 0, 319, 199, 77);
    set_text_colour(screen, c.colour);
    locate(screen, 5, 20);
    print_text(screen, c.text, false);
    const int width = 8 * static_cast<int>(std::string(c.text).size());
    for (int i = 0; c.text[i] != '\0'; ++i) expect_cell(5, 20 + i, c.text[i], c.colour);
    // Column 20 of row 5 starts at x 152, y 32; none of the old 77 may survive under the text.
    EXPECT_EQ(count_in(152, 32, 152 + width - 1, 39, 77), 0) << c.text;
    EXPECT_EQ(count(77), kPixelCount - width * 8) << c.text;
  }
  // A blank, or any text in colour 0, leaves its cells wholly 0.
  EXPECT_EQ(count_in(152, 32, 175, 39, 0), 24 * 8);
}

TEST_F(TextTest, FortyCharactersLeaveTheCursorInColumn41) {
  const std::string row(40, 'X');
  // The wrap is put off: a full row leaves the cursor waiting in column 41, and the next character
  // or line end moves it down.
  print_text(screen, row, false);
  expect_cursor(1, 41);
  print_text(screen, "", true);  // the line end moves on once, not twice
  expect_cursor(2, 1);

  locate(screen, 7, 1);
  print_text(screen, row, false);
  print_text(screen, "Y", false);  // goes to column 1 of the next row
  expect_cell(8, 1, 'Y', 15);
  expect_cell(7, 40, 'X', 15);
  expect_cursor(8, 2);
}

TEST_F(TextTest, LongTextWrapsToTheNextRow) {
  locate(screen, 2, 38);
  print_text(screen, "ABCDE", false);
  expect_cell(2, 38, 'A', 15);
  expect_cell(2, 40, 'C', 15);
  expect_cell(3, 1, 'D', 15);
  expect_cell(3, 2, 'E', 15);
  expect_cursor(3, 3);
}

TEST_F(TextTest, LineEndMovesDownUntilRow24) {
  struct Case {
    int row;
    int next_row;
  };
  const Case cases[] = {{1, 2}, {22, 23}, {23, 24}};
  for (const Case& c : cases) {
    paint_rows();
    locate(screen, c.row, 17);
    print_text(screen, "", true);
    expect_cursor(c.next_row, 1);
    // Had the picture scrolled, pixel row 8 would be on top and this would read 108 instead of
    // 100.
    EXPECT_EQ(at(5, 0), painted(0)) << "row " << c.row << " scrolled";
  }
}

TEST_F(TextTest, LineEndOnRow24Or25ScrollsRows1To24) {
  for (const int row : {24, 25}) {
    SCOPED_TRACE(row);
    paint_rows();
    locate(screen, row, 5);
    print_text(screen, "", true);
    expect_cursor(24, 1);
    // Text rows 1 to 24 are pixel rows 0 to 191. They move up by 8, which leaves 184 to 191 blank,
    // while row 25 at 192 to 199 stays put.
    for (int y = 0; y < 184; ++y) ASSERT_EQ(count_in(0, y, 319, y, painted(y + 8)), 320) << y;
    EXPECT_EQ(count_in(0, 184, 319, 191, 0), 320 * 8);
    for (int y = 192; y < 200; ++y) ASSERT_EQ(count_in(0, y, 319, y, painted(y)), 320) << y;
  }
}

TEST_F(TextTest, WrappingOnRow24ScrollsBeforeTheNextCharacter) {
  locate(screen, 24, 40);
  print_text(screen, "AB", false);
  expect_cell(23, 40, 'A', 15);  // moved up by the scroll
  expect_cell(24, 1, 'B', 15);
  // The blank glyph stands for an empty cell here: the scroll has cleared row 24.
  expect_cell(24, 40, ' ', 15);
  expect_cursor(24, 2);
}

TEST_F(TextTest, EmptyTextWithoutLineEndChangesNothing) {
  paint_rows();
  locate(screen, 24, 40);
  print_text(screen, "", false);
  expect_cursor(24, 40);
  for (int y = 0; y < kScreenHeight; ++y) ASSERT_EQ(at(0, y), painted(y));
}

TEST_F(TextTest, LocateAcceptsTheGridAndRejectsTheRest) {
  struct Case {
    int row, column;
    bool accepted;
  };
  // Column 41 is refused here although printing a full row can leave the cursor there.
  const Case cases[] = {{1, 1, true},   {25, 1, true}, {25, 40, true}, {26, 1, false},
                        {1, 41, false}, {0, 1, false}, {1, 0, false},  {-1, -1, false}};
  for (const Case& c : cases) {
    // Starting from a known place shows that a refused locate does not move the cursor.
    locate(screen, 1, 1);
    if (c.accepted) {
      locate(screen, c.row, c.column);
      expect_cursor(c.row, c.column);
    } else {
      try {
        locate(screen, c.row, c.column);
        ADD_FAILURE() << "locate " << c.row << ", " << c.column << " accepted";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 5);
      }
      expect_cursor(1, 1);
    }
  }
}

TEST_F(TextTest, TextColourIsAByte) {
  // These are the nearest values outside 0 to 255; refusing them must keep the initial colour 15.
  for (const int bad : {-1, 256}) {
    try {
      set_text_colour(screen, bad);
      ADD_FAILURE() << "colour " << bad << " accepted";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), 5);
    }
    EXPECT_EQ(screen.text_colour, 15);
  }
  set_text_colour(screen, 255);
  EXPECT_EQ(screen.text_colour, 255);
}

TEST_F(TextTest, TextColourOutlivesClearScreen) {
  set_text_colour(screen, 42);
  locate(screen, 10, 10);
  clear_screen(screen);
  expect_cursor(1, 1);
  print_text(screen, "O", false);
  expect_cell(1, 1, 'O', 42);
}

TEST_F(TextTest, ChangingTheColourLeavesPrintedTextAlone) {
  print_text(screen, "R", false);
  set_text_colour(screen, 3);
  expect_cell(1, 1, 'R', 15);
}

}  // namespace
}  // namespace vortex::gfx
