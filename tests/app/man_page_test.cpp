// The manual page lists exactly the options that --help prints.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/options.h"

namespace {

std::set<std::string> long_options(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

std::string help_text() {
  const char* argv[] = {"vortex", "--help"};
  const vortex::app::ParseResult r = vortex::app::parse_options(2, argv);
  EXPECT_EQ(r.exit_status, 0);
  return r.message;
}

std::string options_section_of_man_page() {
  std::ifstream in(std::string(VORTEX_SOURCE_DIR) + "/docs/vortex.6");
  std::stringstream text;
  text << in.rdbuf();
  const std::string page = text.str();
  const auto begin = page.find(".SH OPTIONS");
  const auto end = page.find(".SH", begin + 1);
  EXPECT_NE(begin, std::string::npos);
  return page.substr(begin, end - begin);
}

TEST(ManPage, ListsTheOptionsOfHelp) {
  // Help lines start with the option names; the page gives each in a .B or .BI line of a .TP.
  const auto in_help = long_options(help_text(), std::regex(R"(\n\s+(?:-\w,)?--([a-z-]+))"));
  std::string section = options_section_of_man_page();
  section = std::regex_replace(section, std::regex(R"(\\-)"), "-");
  const auto in_page = long_options(section, std::regex(R"(\.TP\n\.BI? (?:-\w, )?--([a-z-]+))"));
  EXPECT_GE(in_help.size(), 10u);
  EXPECT_EQ(in_help, in_page);
}

}  // namespace
