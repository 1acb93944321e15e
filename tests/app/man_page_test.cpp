// The manual page lists exactly the options that --help prints.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/options.h"
#include "demo/sequence.h"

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

std::string source_file(const std::string& name) {
  std::ifstream in(std::string(VORTEX_SOURCE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string options_section_of_man_page() {
  const std::string page = source_file("docs/vortex.6");
  const auto begin = page.find(".SH OPTIONS");
  const auto end = page.find(".SH", begin + 1);
  EXPECT_NE(begin, std::string::npos);
  return page.substr(begin, end - begin);
}

TEST(ManPage, ListsTheOptionsOfHelp) {
  // Help rows start with the option names, indented by two (wrapped explanations further); the
  // page gives each in a .B or .BI line of a .TP.
  const auto in_help = long_options(help_text(), std::regex(R"(\n  (?:-\w, )?--([a-z-]+))"));
  std::string section = options_section_of_man_page();
  section = std::regex_replace(section, std::regex(R"(\\-)"), "-");
  const auto in_page = long_options(section, std::regex(R"(\.TP\n\.BI? (?:-\w, )?--([a-z-]+))"));
  EXPECT_GE(in_help.size(), 10u);
  EXPECT_EQ(in_help, in_page);
}

// The text from the option's name to the next option (or the end of a README table row).
std::string entry_of(const std::string& text, const std::string& option, const std::string& end) {
  const auto begin = text.find(option);
  EXPECT_NE(begin, std::string::npos) << option;
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find(end, begin) - begin);
}

// Each name of the table of scenes, in the table's order, and the range of numbers.
void expect_the_scenes_in_order(const std::string& entry, const std::string& where) {
  EXPECT_NE(entry.find("1 to " + std::to_string(vortex::demo::kSceneCount)), std::string::npos)
      << where << ": " << entry;
  std::size_t at = 0;
  for (const vortex::demo::Scene& scene : vortex::demo::kScenes) {
    const std::size_t found = entry.find(std::string(scene.name), at);
    EXPECT_NE(found, std::string::npos) << where << " lacks " << scene.name << " after " << at;
    if (found != std::string::npos) at = found + scene.name.size();
  }
}

TEST(ManPage, AndTheReadmeOfferTheScenesOfTheTableToStartAt) {
  expect_the_scenes_in_order(entry_of(source_file("docs/vortex.6"), "\\-\\-start\\-at", ".TP"),
                             "docs/vortex.6");
  expect_the_scenes_in_order(entry_of(source_file("README.md"), "| `--start-at", "|\n"),
                             "README.md");
}

}  // namespace
