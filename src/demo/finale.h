// The magnified letters finale: the scene, and its subroutines with the scene variables they
// read.
#pragma once

#include <string_view>

#include "demo/demo.h"

namespace vortex::demo {

// The scene: the magnified letters; its last steps end the program.
[[noreturn]] void scene_finale(Demo& d);

namespace finale {

// Set by the scene before spell_word; current_letter is set by spell_word before each
// magnify_letter.
struct FinaleState {
  float cell_origin_x = 0.0f;
  float cell_origin_y = 0.0f;
  float cell_width = 0.0f;
  float cell_height = 0.0f;
  std::string_view word;
  std::string_view current_letter;
};

// Each letter of the word in turn: a small print, a clear, the magnified letter, 2 s hold.
void spell_word(Demo& d, FinaleState& s);

// Prints current_letter in colour 1 in the top-left cell and redraws every pixel of it as a
// box of cell_width by cell_height spacing from the cell origin, in colour 255.
void magnify_letter(Demo& d, const FinaleState& s);

}  // namespace finale

}  // namespace vortex::demo
