#include "demo/finale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "demo/demo_fixture.h"
#include "demo/wait_snapshots.h"
#include "gfx/font8x8.h"

namespace vortex::demo::testing {
namespace {

using namespace finale;

using services::WaitKind;
using Glyph = std::array<std::uint8_t, 8>;

// The word's glyphs in the standard IBM PC 8x8 font.
constexpr std::array<Glyph, 4> kWordGlyphs{{
    {0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x00},  // O
    {0xFC, 0x66, 0x66, 0x7C, 0x6C, 0x66, 0xE6, 0x00},  // R
    {0xFC, 0x66, 0x66, 0x7C, 0x66, 0x66, 0xFC, 0x00},  // B
    {0xFC, 0xCC, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00},  // 7
}};

bool bit(const Glyph& g, int x, int y) {
  return (g[y] >> (7 - x)) & 1;
}

// The screen a magnified letter leaves: the glyph in colour 1 in the top-left cell, and for
// each of its set pixels (x, y) the box (30x + 70, 25y + 10)-(30x + 100, 25y + 35) in 255,
// clipped at row 199.
Pixels magnified(const Glyph& g) {
  Pixels screen{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (!bit(g, x, y)) continue;
      screen[y * 320 + x] = 1;
      for (int py = 25 * y + 10; py <= std::min(25 * y + 35, 199); ++py) {
        for (int px = 30 * x + 70; px <= 30 * x + 100; ++px) screen[py * 320 + px] = 255;
      }
    }
  }
  return screen;
}

class FinaleTest : public DemoTest {
 protected:
  // As the bath and particle scenes leave it: text colour 3, cursor home, particles shown.
  FinaleTest() {
    gfx::set_text_colour(screen, 3);
    gfx::clear_screen(screen);
    gfx::fill_box(screen, 0, 150, 319, 199, 254);
  }

  void arm_escape() {
    runtime.trap.define_trap_key(15, 0x00, services::kEscapeScanCode);
    runtime.trap.set_trap_handler(15, [this] { runtime.end_program(); });
    runtime.trap.enable_trap_key(15);
  }

  void run() {
    WaitSnapshots snapshots(d.state, {1, 2, 3, 4});
    runtime.pacing.set_observer(&snapshots);
    EXPECT_THROW(scene_finale(d), services::ProgramEnd);
    runtime.pacing.set_observer(nullptr);
    kinds = snapshots.kind_at_wait;
    for (const auto& [number, pixels] : snapshots.screens) at_holds.push_back(pixels);
  }

  std::vector<Pixels> at_holds;
  std::vector<WaitKind> kinds;
};

TEST_F(FinaleTest, EachLetterOfOrb7IsMagnifiedAndHeldTwoSeconds) {
  run();
  ASSERT_EQ(kinds, std::vector<WaitKind>(4, WaitKind::hold));
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_TRUE(at_holds[n] == magnified(kWordGlyphs[n])) << "letter " << n;
  }
  EXPECT_EQ(screen.text_colour, 1);
}

TEST_F(FinaleTest, EndsWithAClearScreenAndTheProgramEnd) {
  run();
  EXPECT_EQ(kinds.size(), 4u);
  EXPECT_TRUE(std::all_of(screen.pixels.begin(), screen.pixels.end(),
                          [](std::uint8_t p) { return p == 0; }));
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(FinaleTest, EscapeDuringAHoldEndsWithoutTheFinalClear) {
  arm_escape();
  host.schedule_key_byte(10, services::kEscapeScanCode, 0x00);  // inside the first 2 s hold
  run();
  EXPECT_EQ(kinds, std::vector<WaitKind>{WaitKind::hold});
  EXPECT_TRUE(screen.pixels == magnified(kWordGlyphs[0]));
}

TEST_F(FinaleTest, LastGlyphRowIsClippedAtRow199AndLastColumnEndsAt310) {
  const Glyph& underscore = gfx::kFont8x8['_'];
  ASSERT_EQ(underscore[7], 0xFF);  // the standard font's underscore is its bottom row only
  gfx::clear_screen(screen);
  FinaleState s{70, 10, 30, 25, "_", "_"};
  magnify_letter(d, s);
  EXPECT_TRUE(screen.pixels == magnified(underscore));
  EXPECT_EQ(pixel(70, 185), 255);
  EXPECT_EQ(pixel(310, 199), 255);
  EXPECT_EQ(pixel(311, 199), 0);
  EXPECT_EQ(pixel(70, 184), 0);
}

}  // namespace
}  // namespace vortex::demo::testing
