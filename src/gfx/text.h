// 40x25 text cells of 8x8 pixels on the screen.
#pragma once

#include <string_view>

#include "gfx/screen.h"

namespace vortex::gfx {

// text_colour = colour (0 to 255, else run-time error 5).
void set_text_colour(Screen& screen, int colour);
// Cursor to row 1..25, column 1..40 (else run-time error 5).
void locate(Screen& screen, int row, int column);
// Draws each character's cell opaque from the cursor on, wrapping after column 40; with
// line_end moves to the next line, scrolling rows 1 to 24 from row 24 or 25.
void print_text(Screen& screen, std::string_view text, bool line_end);

}  // namespace vortex::gfx
