// Bath scene: the tub with its floating figure, the flickering zigzags beside "*dzz*" and the
// two credit lines that slide in and fade out.
#include "demo/bath.h"

#include <array>
#include <string_view>

#include "demo/counted_loop.h"
#include "demo/numeric.h"

namespace vortex::demo {

namespace bath {

namespace {

struct Segment {
  float x1, y1, x2, y2;
};

// Five corners stand in two entries each, so moving one means changing both.
constexpr std::array<Segment, 6> kZigzag{{
    {42, 47, 55, 55},
    {42, 47, 66, 55},
    {48, 57, 55, 55},
    {48, 57, 79, 69},
    {60, 58, 79, 69},
    {60, 58, 65, 55},
}};

float sum(float a, float b) {
  return static_cast<float>(ext(a) + ext(b));
}

// Every credit print is a colour, a cursor move and a print with line end.
void print_at(Demo& d, float row, float column, float colour, std::string_view text) {
  d.set_text_colour(to_int(ext(colour)));
  d.locate(to_int(ext(row)), to_int(ext(column)));
  d.print_text(text, true);
}

void draw_opening_picture(Demo& d, BathState& s) {
  d.clear_screen();
  d.draw_ellipse(155, 120, 60, 120, {.aspect = 0.5f});
  // The fill stops at colour 120, so the ellipse must be closed first. The lines share that colour
  // and would act as borders too if they were drawn before it.
  d.flood_fill(155, 120, 50, 120);
  d.draw_line(80, 50, 80, 150, 120);
  d.draw_line(100, 0, 100, 100, 120);
  d.draw_line(200, 50, 200, 150, 120);
  d.draw_line(220, 0, 220, 100, 120);
  s.figure_colour = 110;
  draw_floating_figure(d, s);
  d.hold_seconds(4);
}

// The fade loops: fade_colour from 255 down by step while not below 0.
template <typename Pass>
void fade_loop(BathState& s, float step, Pass pass) {
  // Step -12 makes 22 passes, from 255 down to 3, and step -7 makes 37, also ending at 3. The loop
  // variable lives in the state because the passes and draw_zigzag read it there.
  const CountedLoop loop{255, 0, step};
  for (s.fade_colour = loop.from; !loop.done(s.fade_colour);
       s.fade_colour = loop.next(s.fade_colour)) {
    pass();
  }
}

}  // namespace

void draw_zigzag(Demo& d, const BathState& s) {
  const int colour = to_int(ext(s.fade_colour));
  for (const Segment& g : kZigzag) {
    d.draw_line(sum(g.x1, s.zigzag_dx), sum(g.y1, s.zigzag_dy), sum(g.x2, s.zigzag_dx),
                sum(g.y2, s.zigzag_dy), colour);
  }
}

void draw_floating_figure(Demo& d, BathState& s) {
  // Writing the 0 back keeps the caller's countdown from running on below it. The colour starts at
  // 110, the MUSIC loop takes it to 88 in 22 passes, and the last loop reaches 0 at its 22nd pass,
  // then stays there for 15 more.
  if (s.figure_colour < 0) s.figure_colour = 0;
  const int colour = to_int(ext(s.figure_colour));
  d.draw_ellipse(123, 117, 5, colour);
  d.draw_line(127, 117, 148, 117, colour);
  d.draw_line(128, 117, 141, 110, colour);
  d.draw_line(128, 117, 141, 124, colour);
  d.draw_line(148, 117, 157, 112, colour);
  d.draw_line(148, 117, 157, 121, colour);
}

}  // namespace bath

void scene_bath(Demo& d) {
  using namespace bath;
  BathState s;
  draw_opening_picture(d, s);
  // Rises from 0 to 252 as fade_colour falls from 255 to 3, so one text appears while another
  // fades.
  const auto incoming = [&s] { return static_cast<float>(255 - ext(s.fade_colour)); };

  float code_row = 10;
  fade_loop(s, -12, [&] {
    print_at(d, 6, 3, s.fade_colour, "*dzz*");
    s.zigzag_dx = 0;
    s.zigzag_dy = 0;
    draw_zigzag(d, s);
    print_at(d, sum(code_row, -8), 30, incoming(), "CODE");
    print_at(d, 21, sum(code_row, -1), incoming(), " Quarn");
    // Blacks out the row above the new one, where the last pass left the word. " Quarn" needs no
    // such print: its leading blank falls on the column of the previous Q.
    print_at(d, sum(code_row, -9), 30, 0, "CODE");
    code_row = sum(code_row, 1);
    d.wait_next_tick();
  });
  // The loop leaves code_row at 32, one beyond the last pass. Back at 31, the offsets below hit
  // the final places again: row 23 for CODE, column 30 for Quarn.
  code_row = sum(code_row, -1);

  fade_loop(s, -12, [&] {
    s.zigzag_dx = 0;
    s.zigzag_dy = 0;
    draw_zigzag(d, s);
    d.wait_next_tick();
  });

  float music_row = 10;
  fade_loop(s, -12, [&] {
    print_at(d, sum(code_row, -8), 30, s.fade_colour, "CODE");
    print_at(d, 21, sum(code_row, -1), s.fade_colour, " Quarn");
    print_at(d, sum(music_row, -8), 30, incoming(), "MUSIC");
    print_at(d, 21, sum(music_row, -5), incoming(), " Iron Lantern");
    print_at(d, sum(music_row, -9), 30, 0, "MUSIC");
    music_row = sum(music_row, 1);
    s.zigzag_dx = 120;
    s.zigzag_dy = 20;
    draw_zigzag(d, s);
    s.figure_colour = sum(s.figure_colour, -1);
    draw_floating_figure(d, s);
    d.wait_next_tick();
  });

  fade_loop(s, -7, [&] {
    // music_row was not stepped back after its loop, so the offsets are one larger here: 32 - 9 is
    // row 23 and 32 - 6 is column 26, where the words came to rest.
    print_at(d, sum(music_row, -9), 30, s.fade_colour, "MUSIC");
    print_at(d, 21, sum(music_row, -6), s.fade_colour, " Iron Lantern");
    s.zigzag_dx = 120;
    s.zigzag_dy = 20;
    draw_zigzag(d, s);
    s.zigzag_dx = 20;
    s.zigzag_dy = -10;
    draw_zigzag(d, s);
    s.figure_colour = sum(s.figure_colour, -4);
    draw_floating_figure(d, s);
    d.wait_next_tick();
  });
}

}  // namespace vortex::demo
