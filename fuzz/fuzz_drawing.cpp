// Fuzz target: a sequence of drawing and text calls with arbitrary arguments on one screen.
// Each call must raise exactly the run-time error its rules name (drawing_rules.h), leave the
// palette, text colour and cursor as the rules say (expected_state.h), and change only the
// pixels its shape may cover, in its colour. Any mismatch aborts with the call printed.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawing_call.h"
#include "drawing_rules.h"
#include "expected_state.h"
#include "fill_region.h"
#include "gfx/run_queue.h"
#include "gfx/shapes.h"
#include "gfx/text.h"

namespace vortex::fuzz {
namespace {

// Ends an input after this many calls even when bytes remain, which bounds the time one input can
// take.
constexpr int kMaxCalls = 48;

// %a writes the exact value in hexadecimal, so a printed call can be rebuilt without rounding. An
// absent value prints nothing, which tells it from a zero.
void print_optional(const char* name, const std::optional<float>& value) {
  if (value) std::fprintf(stderr, " %s=%a", name, static_cast<double>(*value));
}

[[noreturn]] void fail(const char* what, const Call& call) {
  std::fprintf(
      stderr, "MISMATCH: %s\n  op=%d x1=%a y1=%a x2=%a y2=%a radius=%a colour=%d border=%d", what,
      static_cast<int>(call.op), static_cast<double>(call.x1), static_cast<double>(call.y1),
      static_cast<double>(call.x2), static_cast<double>(call.y2), static_cast<double>(call.radius),
      call.colour, call.border);
  print_optional("start", call.ellipse.start);
  print_optional("end", call.ellipse.end);
  print_optional("aspect", call.ellipse.aspect);
  std::fprintf(stderr, " capacity=%zu text_length=%zu\n", call.queue_capacity, call.text.size());
  std::abort();
}

void require(bool holds, const char* what, const Call& call) {
  if (!holds) fail(what, call);
}

// Runs the call; read_pixel's result goes to *read.
void perform(const Call& call, gfx::Screen& screen, int* read) {
  // Kept between calls. The small-queue case lends out only the first queue_capacity entries, so
  // that capacity must not exceed the 32 here: span's first() has no defined result beyond its
  // size.
  static std::vector<gfx::RunEntry> small(32);
  switch (call.op) {
    case Op::enter_graphics_mode:
      return gfx::enter_graphics_mode(screen);
    // The colour field carries the palette index here and the component's value in the next case;
    // update_expected reads it the same way.
    case Op::palette_set_write_index:
      return gfx::palette_set_write_index(screen, call.colour);
    case Op::palette_write_component:
      return gfx::palette_write_component(screen, call.colour);
    case Op::set_pixel:
      return gfx::set_pixel(screen, call.x1, call.y1, call.colour);
    case Op::reset_pixel:
      return gfx::reset_pixel(screen, call.x1, call.y1);
    case Op::read_pixel:
      *read = gfx::read_pixel(screen, call.x1, call.y1);
      return;
    case Op::clear_screen:
      return gfx::clear_screen(screen);
    case Op::draw_box:
      return gfx::draw_box(screen, call.x1, call.y1, call.x2, call.y2, call.colour);
    case Op::fill_box:
      return gfx::fill_box(screen, call.x1, call.y1, call.x2, call.y2, call.colour);
    case Op::draw_line:
      return gfx::draw_line(screen, call.x1, call.y1, call.x2, call.y2, call.colour);
    case Op::draw_ellipse:
      return gfx::draw_ellipse(screen, call.x1, call.y1, call.radius, call.colour, call.ellipse);
    case Op::flood_fill:
      return gfx::flood_fill(screen, call.x1, call.y1, call.colour, call.border);
    case Op::flood_fill_small_queue: {
      gfx::RunQueue queue(std::span(small).first(call.queue_capacity));
      return gfx::flood_fill_with_queue(screen, call.x1, call.y1, call.colour, call.border, queue);
    }
    case Op::set_text_colour:
      return gfx::set_text_colour(screen, call.colour);
    // The row travels in colour and the column in border, as update_expected also assumes.
    case Op::locate:
      return gfx::locate(screen, call.colour, call.border);
    case Op::print_text:
      return gfx::print_text(screen, call.text, call.line_end);
  }
}

// The fill on a copy of the screen with a queue four times the size of flood_fill's: the
// picture it leaves and the most entries it held (SIZE_MAX if even that queue overflowed).
std::size_t reference_fill(const Call& call, const gfx::Screen& screen, gfx::Screen& copy) {
  static std::vector<gfx::RunEntry> storage(4 * gfx::kRunQueueCapacity);
  // The fill draws on the copy, so the screen under test is still untouched when perform runs the
  // real call.
  copy = screen;
  gfx::RunQueue queue(storage);
  try {
    gfx::flood_fill_with_queue(copy, call.x1, call.y1, call.colour, call.border, queue);
  } catch (const RuntimeError&) {
    // Any run-time error ends here, one about the arguments as well as one about a full queue, and
    // copy may then hold a picture that was only partly filled.
    return SIZE_MAX;
  }
  return queue.peak_size();
}

// Outside the draw area nothing changes; inside it only to the area's colour (and, for an
// outline, only on its edges). fill_box and draw_box must also cover every on-screen pixel.
void check_area(const Call& call, const Pixels& before, const Pixels& after,
                std::uint8_t text_colour) {
  const std::optional<DrawArea> area = draw_area(call, text_colour);
  // For these four operations each covered pixel must end in the area's colour. For a line or an
  // ellipse the area is only a limit, so a pixel inside it may also keep its old value.
  const bool exact = call.op == Op::fill_box || call.op == Op::draw_box ||
                     call.op == Op::set_pixel || call.op == Op::reset_pixel;
  for (int y = 0; y < gfx::kScreenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * gfx::kScreenWidth);
    // A row that misses the area, or every row when there is no area, is compared whole; only the
    // rows that cross it need the test of each pixel.
    if (!(area && y >= area->rect.top && y <= area->rect.bottom)) {
      require(std::memcmp(&after[row], &before[row], gfx::kScreenWidth) == 0,
              "a pixel outside the shape changed", call);
      continue;
    }
    for (int x = 0; x < gfx::kScreenWidth; ++x) {
      const std::size_t i = row + static_cast<std::size_t>(x);
      bool covered = area && area->rect.contains(x, y);
      if (covered && area->outline_only) {
        // With left 2, right 5, top 1 and bottom 3, the pixel (3, 2) lies inside the rectangle but
        // on none of its edges, so it counts as uncovered and must not change.
        covered = x == area->rect.left || x == area->rect.right || y == area->rect.top ||
                  y == area->rect.bottom;
      }
      if (!covered) {
        require(after[i] == before[i], "a pixel outside the shape changed", call);
      } else if (exact) {
        require(after[i] == area->colour, "a pixel of the shape was not drawn", call);
      } else {
        require(after[i] == before[i] || after[i] == area->colour,
                "a pixel changed to another colour", call);
      }
    }
  }
}

// Runs only for a call that raised no error, and after update_expected. The reference picture has
// a meaning only for the two fills; for the other operations it may be left from an earlier call.
void check_pixels(const Call& call, const gfx::Screen& before, const gfx::Screen& after,
                  const gfx::Screen& reference, ExpectedState& expected, int read) {
  switch (call.op) {
    case Op::enter_graphics_mode:
    case Op::clear_screen:
      for (std::uint8_t p : after.pixels) require(p == 0, "the screen is not cleared", call);
      return;
    case Op::read_pixel: {
      const std::optional<int> at = offset_of(call.x1, call.y1);
      // A point without an offset must read as -1, which no stored pixel can equal.
      require(read == (at ? before.pixels[static_cast<std::size_t>(*at)] : -1),
              "read_pixel returned another value", call);
      require(after.pixels == before.pixels, "read_pixel changed a pixel", call);
      return;
    }
    case Op::print_text: {
      Pixels pixels = before.pixels;
      // The model prints onto a copy of the old picture and moves the cursor in expected as it
      // goes, which is why expected is not const here.
      print_expected(pixels, expected, call.text, call.line_end);
      require(after.pixels == pixels, "print_text drew other pixels", call);
      return;
    }
    case Op::flood_fill:
    case Op::flood_fill_small_queue:
      // The call raised nothing, so its queue was large enough, and the picture must equal the one
      // drawn with the fourfold queue.
      require(after.pixels == reference.pixels, "the fill depends on its queue", call);
      // The true marks a fill that ran to its end; check_call passes false for one that ran out of
      // memory.
      check_fill(call, before, after, true, [&](const char* what) { fail(what, call); });
      return;
    case Op::set_pixel:
    case Op::reset_pixel:
    case Op::draw_box:
    case Op::fill_box:
    case Op::draw_line:
    case Op::draw_ellipse:
      return check_area(call, before.pixels, after.pixels, before.text_colour);
    default:
      require(after.pixels == before.pixels, "a call that does not draw changed a pixel", call);
  }
}

// Carries a successful call over to the model, pixels aside. It must not run for a failed call,
// because the model then has to stay as it was.
void update_expected(const Call& call, ExpectedState& expected) {
  switch (call.op) {
    case Op::enter_graphics_mode:
      return expected.enter_graphics_mode();
    case Op::palette_set_write_index:
      return expected.set_write_index(call.colour);
    case Op::palette_write_component:
      return expected.write_component(call.colour);
    case Op::clear_screen:
      expected.cursor_row = 1;
      expected.cursor_column = 1;
      return;
    case Op::set_text_colour:
      expected.text_colour = static_cast<std::uint8_t>(call.colour);
      return;
    case Op::locate:
      expected.cursor_row = call.colour;
      expected.cursor_column = call.border;
      return;
    default:
      return;  // print_text moves the cursor in check_pixels
  }
}

// Takes a snapshot, tries a fill on a copy, predicts the error, runs the call and compares. The
// prediction has to come before perform, since it depends on the mode and the pixels the call
// starts from, and perform may change both.
void check_call(const Call& call, gfx::Screen& screen, ExpectedState& expected) {
  // Static, so that two whole screens stay off the stack. The first is overwritten for each call,
  // the second only for a fill in graphics mode.
  static gfx::Screen before, reference;
  before = screen;
  const bool fill = call.op == Op::flood_fill || call.op == Op::flood_fill_small_queue;
  const std::size_t needed =
      fill && screen.graphics_mode ? reference_fill(call, screen, reference) : 0;
  const int error = expected_error(call, screen.graphics_mode, needed, gfx::kRunQueueCapacity);

  // A raised of 0 means that no error came, and the predicted error uses the same convention.
  int raised = 0, read = 0;
  try {
    perform(call, screen, &read);
  } catch (const RuntimeError& e) {
    raised = e.number();
    require(
        e.what() == "run-time error " + std::to_string(raised) + ": " + runtime_error_text(raised),
        "the error's message", call);
  }
  // A wrong number in place of the predicted one is also reported as an error the rules do not
  // name, since the wording depends only on raised.
  require(raised == error, raised ? "an error the rules do not name" : "a missing error", call);
  if (raised) {
    // The model has not been updated yet, so this compares the screen with the state before the
    // call.
    require(expected.matches(screen), "a failed call changed the palette, text or mode", call);
  }
  // Out of memory is the one error that may leave pixels changed, as a fill can overflow its queue
  // halfway. Its picture is checked as a partial fill, and the return skips the test below that no
  // pixel changed.
  if (raised == kOutOfMemory) {
    check_fill(call, before, screen, false, [&](const char* what) { fail(what, call); });
    return;
  }
  if (raised) {
    require(screen.pixels == before.pixels, "a failed call drew", call);
    return;
  }
  update_expected(call, expected);
  // This comes before the last comparison because it moves the expected cursor for print_text; in
  // the other order each text that moves the cursor would be reported as a mismatch.
  check_pixels(call, before, screen, reference, expected, read);
  require(expected.matches(screen), "palette, text colour, cursor or mode differ", call);
}

}  // namespace
}  // namespace vortex::fuzz

// One input is a flag for the starting mode followed by calls. The screen and its model live
// through the whole sequence, so a call meets the palette, cursor and picture its predecessors
// left.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vortex;
  FuzzedDataProvider in(data, size);
  static gfx::Screen screen;
  // The screen is static, so it is reset here to keep one input's drawing out of the next.
  screen = gfx::Screen{};
  fuzz::ExpectedState expected;
  if (in.ConsumeBool()) {
    // Screen and model have to switch together, or the first comparison would fail.
    gfx::enter_graphics_mode(screen);
    expected.enter_graphics_mode();
  }
  // A drained FuzzedDataProvider goes on handing out default values instead of failing, so the
  // loop itself has to stop when no bytes remain.
  for (int n = 0; n < fuzz::kMaxCalls && in.remaining_bytes() > 0; ++n) {
    fuzz::check_call(fuzz::consume_call(in), screen, expected);
  }
  return 0;
}
