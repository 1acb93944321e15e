// Finale: the word spelled one letter at a time, each letter magnified from its 8x8 glyph
// into large boxes; then the screen is cleared and the program ends.
#include "demo/finale.h"

#include "demo/counted_loop.h"
#include "demo/numeric.h"

namespace vortex::demo {

namespace finale {

namespace {

constexpr int kGlyphColour = 1;  // black under the palette ramp
constexpr int kBoxColour = 255;
constexpr CountedLoop kScan{0, 10, 1};  // the glyph cell and three pixels beyond it

float single(Extended v) {
  return static_cast<float>(v);
}

}  // namespace

void magnify_letter(Demo& d, const FinaleState& s) {
  d.set_text_colour(kGlyphColour);
  d.locate(1, 1);
  d.print_text(s.current_letter, true);
  // The boxes start at x = 70, right of the scanned square, so no box changes a pixel still
  // to be read.
  for (float y = kScan.from; !kScan.done(y); y = kScan.next(y)) {
    for (float x = kScan.from; !kScan.done(x); x = kScan.next(x)) {
      if (d.read_pixel(x, y) == kGlyphColour) {
        d.fill_box(single(ext(s.cell_width) * ext(x) + ext(s.cell_origin_x)),
                   single(ext(s.cell_height) * ext(y) + ext(s.cell_origin_y)),
                   single((1 + ext(x)) * ext(s.cell_width) + ext(s.cell_origin_x)),
                   single((1 + ext(y)) * ext(s.cell_height) + ext(s.cell_origin_y)), kBoxColour);
      }
    }
  }
}

void spell_word(Demo& d, FinaleState& s) {
  const float letter_count = static_cast<float>(s.word.size());
  const CountedLoop letters{1, letter_count, 1};
  for (float index = letters.from; !letters.done(index); index = letters.next(index)) {
    s.current_letter = s.word.substr(static_cast<std::size_t>(to_int(ext(index)) - 1), 1);
    // Printed at the cursor and in the colour the previous scene or letter left.
    d.print_text("a$=", false);
    d.print_text(s.current_letter, true);
    d.clear_screen();
    magnify_letter(d, s);
    d.hold_seconds(2);
  }
}

}  // namespace finale

void scene_finale(Demo& d) {
  using namespace finale;
  FinaleState s;
  s.cell_origin_x = 70;
  s.cell_origin_y = 10;
  s.cell_width = 30;
  s.cell_height = 25;
  s.word = "ORB7";
  spell_word(d, s);
  d.clear_screen();
  d.end_program();
}

}  // namespace vortex::demo
