/*
 * Builds the help as one string for a given width. help_columns settles that width, and
 * format_help passes each paragraph, heading and explanation through wrap_words before placing it.
 * Lengths are counted in chars, each taken as one column.
 */
#include "app/help_text.h"

#include <algorithm>
#include <sstream>

namespace vortex::app {

namespace {

constexpr std::size_t kIndent = 2;
constexpr std::size_t kGap = 2;  // between a term and its explanation

}  // namespace

int help_columns(bool to_terminal, int terminal_columns) {
  if (!to_terminal || terminal_columns <= 0) return kDefaultHelpColumns;
  return std::max(terminal_columns, kNarrowestHelpColumns);
}

std::vector<std::string> wrap_words(const std::string& text, int columns) {
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string line;
  for (std::string word; words >> word;) {
    // The 1 is the space before the word. At width 10, "window" still takes "the" (6 + 1 + 3 = 10)
    // but not "size" (11).
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string format_help(const std::vector<std::string>& intro,
                        const std::vector<HelpSection>& sections, int columns) {
  const std::size_t width = static_cast<std::size_t>(std::max(columns, kNarrowestHelpColumns));
  std::string out;
  for (const std::string& paragraph : intro) {
    for (const std::string& line : wrap_words(paragraph, static_cast<int>(width))) {
      out += line + '\n';
    }
    out += '\n';
  }
  for (const HelpSection& section : sections) {
    for (const std::string& line : wrap_words(section.heading, static_cast<int>(width))) {
      out += line + '\n';
    }
    std::size_t longest = 0;
    for (const HelpRow& row : section.rows) longest = std::max(longest, row.term.size());
    // A longest term of 9 gives column 2 + 9 + 2 = 13; one of 30 at width 80 is held to 80 / 3 =
    // 26. As the column is at most a third, explanations keep a positive width.
    const std::size_t column = std::min(kIndent + longest + kGap, width / 3);
    const std::string margin(column, ' ');
    for (const HelpRow& row : section.rows) {
      std::string line(kIndent, ' ');
      line += row.term;
      const std::vector<std::string> text =
          wrap_words(row.explanation, static_cast<int>(width - column));
      std::size_t next = 0;
      // At column 13 a term of 9 shares its line with the explanation; one of 10 would leave a
      // single blank, so its explanation starts below.
      if (line.size() + kGap <= column && !text.empty()) {
        line.append(column - line.size(), ' ');
        line += text[next++];
      }
      out += line + '\n';
      for (; next < text.size(); ++next) out += margin + text[next] + '\n';
    }
    out += '\n';
  }
  while (out.size() > 1 && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}

}  // namespace vortex::app
