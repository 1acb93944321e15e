// The layout of --help: terms and their explanations in two columns, the explanations wrapped
// at word boundaries to the width of the terminal. Pure text, no terminal.
#pragma once

#include <string>
#include <vector>

namespace vortex::app {

// Width of the help when standard output is no terminal, and the narrowest it is laid out for.
inline constexpr int kDefaultHelpColumns = 80;
inline constexpr int kNarrowestHelpColumns = 40;

// The columns to lay the help out in: the terminal's when there is one (and it says), at least
// kNarrowestHelpColumns; kDefaultHelpColumns otherwise.
int help_columns(bool to_terminal, int terminal_columns);

struct HelpRow {
  std::string term;         // "--scale N", "Escape", "2"
  std::string explanation;  // one paragraph
};

struct HelpSection {
  std::string heading;  // "Options:"
  std::vector<HelpRow> rows;
};

// A paragraph broken at spaces into lines of at most `columns` characters, none empty; a word
// longer than that stands alone on its line.
std::vector<std::string> wrap_words(const std::string& text, int columns);

// Each section: its heading (wrapped), then its rows indented by two, the explanations in a column
// after the longest term (no further right than a third of the width, and the term on a line of its
// own when it is longer); sections and the lines of `intro` are separated by blank lines. No
// line is longer than `columns` but for a word that is.
std::string format_help(const std::vector<std::string>& intro,
                        const std::vector<HelpSection>& sections, int columns);

}  // namespace vortex::app
