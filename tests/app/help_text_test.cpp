// --help: wrapped to the terminal's width (80 columns when standard output is none), with the
// options, the window's keys and the exit statuses.
#include "app/help_text.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"

namespace vortex::app {
namespace {

// A final newline adds no extra entry, while blank lines in between stay as empty strings:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Parses --help within the test process with the width handed in, so no terminal is needed. The
// tests of the real program take this text as the expected one.
std::string help_at(int columns) {
  const char* argv[] = {"vortex", "--help"};
  const ParseResult r = parse_options(2, argv, {.help_columns = columns});
  EXPECT_EQ(r.exit_status, 0);
  return r.message;
}

// No line is longer than the width, unless it is one word.
void expect_within(const std::string& text, int columns) {
  for (const std::string& line : lines_of(text)) {
    // The inner search skips the indent, so only a space after the first word counts: "  --loop"
    // is one word, "  -h, --help" is not.
    const bool one_word = line.find(' ', line.find_first_not_of(' ')) == std::string::npos;
    EXPECT_TRUE(line.size() <= static_cast<std::size_t>(columns) || one_word)
        << columns << " columns: '" << line << "'";
  }
}

TEST(HelpColumns, TheTerminalsWidthOr80) {
  // Without a terminal the second argument is ignored, so 132 still gives 80.
  EXPECT_EQ(help_columns(false, 132), 80);
  EXPECT_EQ(help_columns(true, 132), 132);
  EXPECT_EQ(help_columns(true, 80), 80);
  EXPECT_EQ(help_columns(true, 0), 80) << "a terminal that does not say";
  // A terminal narrower than the minimum gets the minimum, and its lines may then run past its
  // edge.
  EXPECT_EQ(help_columns(true, 12), kNarrowestHelpColumns);
}

TEST(WrapWords, BreaksAtSpacesWithinTheWidth) {
  // "one two" takes 7 of the 9 columns. "three four" would take 10, one too many, so those words
  // part.
  EXPECT_EQ(wrap_words("one two three four", 9),
            (std::vector<std::string>{"one two", "three", "four"}));
  // The width is inclusive: 7 characters fit in 7 columns.
  EXPECT_EQ(wrap_words("one two", 7), (std::vector<std::string>{"one two"}));
  EXPECT_EQ(wrap_words("  spaced   out  ", 20), (std::vector<std::string>{"spaced out"}));
  // A word longer than the width is kept whole on its own line, which is why expect_within lets
  // one-word lines pass.
  EXPECT_EQ(wrap_words("a --png-at-is-long b", 5),
            (std::vector<std::string>{"a", "--png-at-is-long", "b"}));
  EXPECT_TRUE(wrap_words("", 10).empty());
}

TEST(FormatHelp, TermsInAColumnAndExplanationsWrappedBesideThem) {
  // Each section has its own column. In "Things:" the longest term has 7 characters, so
  // explanations start after 2 + 7 + 2 = 11. The 26-character term is too wide for that, so its
  // explanation goes below it, indented by 13.
  const std::string text = format_help(
      {"Intro line."},
      {{"Things:", {{"-a", "first thing with a long explanation"}, {"--bee B", "second"}}},
       {"More:", {{"a-term-longer-than-a-third", "goes on the next line"}}}},
      40);
  EXPECT_EQ(text,
            "Intro line.\n"
            "\n"
            "Things:\n"
            "  -a       first thing with a long\n"
            "           explanation\n"
            "  --bee B  second\n"
            "\n"
            "More:\n"
            "  a-term-longer-than-a-third\n"
            "             goes on the next line\n");
}

TEST(Help, ListsEveryOptionTheKeysAndTheExitStatuses) {
  const std::string help = help_at(80);
  // The leading newline and two spaces tie a term to the start of an entry, so a mention inside an
  // explanation does not count.
  for (const char* text : {"Usage: vortex [OPTIONS]",
                           "\n  -h, --help ",
                           "\n  --png-at T FILE ",
                           "\n  --loop ",
                           "\n  --window-id ID ",
                           "\n  --start-at ",
                           "\n  --frames DIR ",
                           "one PNG per frame",
                           "Keys in the window",
                           "\n  Escape, q ",
                           "\n  Space, k, p, Pause, Play/Pause",
                           "\n  [, ], Backspace ",
                           "\n  f, F11, Alt+Enter ",
                           "\n  0 ... 9 ",
                           "\n  F12 ",
                           "\n  --speed X ",
                           "\n  --no-osd ",
                           "\n  --screenshot-dir DIR ",
                           "Exit status:",
                           "\n  0 ",
                           "\n  1 ",
                           "\n  2 ",
                           "\n  129-143 "}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(help.find("per tick"), std::string::npos) << "--frames writes a picture per frame";
}

TEST(Help, FitsEveryWidthFromTheNarrowest) {
  for (const int columns : {kNarrowestHelpColumns, 50, 72, 80, 100, 200}) {
    const std::string help = help_at(columns);
    expect_within(help, columns);
    // An empty text would pass expect_within, so an option must be found too.
    EXPECT_NE(help.find("--timing"), std::string::npos) << columns;
  }
  // Wider terminals use their width.
  std::size_t longest = 0;
  for (const std::string& line : lines_of(help_at(200))) longest = std::max(longest, line.size());
  EXPECT_GT(longest, 100u);
}

// The program's --help on standard output of the given kind: a file (80 columns) or a
// terminal of `columns` columns.
std::string program_help(bool terminal, int columns) {
  int out[2];
  winsize size{};
  size.ws_row = 50;
  size.ws_col = static_cast<unsigned short>(columns);
  if (terminal) {
    // openpty fills the controlling end first and the terminal end second, the same read and write
    // order as pipe, so the code below serves both.
    if (openpty(&out[0], &out[1], nullptr, nullptr, &size) != 0) return "openpty failed";
  } else if (pipe(out) != 0) {
    return "pipe failed";
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(VORTEX_BINARY, VORTEX_BINARY, "--help", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit keeps the forked copy from running the test program's
    // exit handlers, and 127 fails the status check below.
    _exit(127);
  }
  // The parent must drop its own copy of the writing end, or the read loop would never see the
  // output end.
  close(out[1]);
  std::string text;
  char buffer[4096];
  // A pipe ends with 0; a Linux pseudo-terminal ends with an error once its other side is closed.
  // Both stop the loop.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  // Waiting comes after reading: a child blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A terminal turns each "\n" into "\r\n", which would spoil the comparison with help_at.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());  // the terminal's
  return text;
}

TEST(Help, TheProgramWrapsToItsTerminalOrTo80Columns) {
  EXPECT_EQ(program_help(false, 0), help_at(80));
  EXPECT_EQ(program_help(true, 60), help_at(60));
  EXPECT_EQ(program_help(true, 132), help_at(132));
}

}  // namespace
}  // namespace vortex::app
