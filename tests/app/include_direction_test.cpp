// The layers of src/ include only downwards: gfx <- services <- demo <- (export, platform) <-
// app <- main, export and platform never each other, the window and the page never each other.
// Every source is read and each of its "area/..." includes checked against the table below.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The areas each area may include. A folder of src/ that is not here belongs to no layer yet.
const std::map<std::string, std::set<std::string>>& allowed_includes() {
  static const std::map<std::string, std::set<std::string>> table = {
      {"gfx", {"gfx"}},
      {"services", {"gfx", "services"}},
      {"demo", {"gfx", "services", "demo"}},
      {"export", {"gfx", "services", "demo", "export"}},
      {"platform", {"gfx", "services", "demo", "platform"}},
      {"platform/sdl", {"gfx", "services", "demo", "platform", "platform/sdl"}},
      {"platform/web", {"gfx", "services", "demo", "platform", "platform/web"}},
      {"app", {"gfx", "services", "demo", "export", "platform", "platform/sdl", "app"}},
      {"main", {"gfx", "services", "demo", "export", "platform", "platform/sdl", "app"}},
  };
  return table;
}

// The area of a path under src/: its folder ("platform/sdl", "gfx"), "main" for src/main.cpp,
// empty for a bare file name.
std::string area_of(const std::string& path) {
  if (path == "main.cpp") return "main";
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Why a file of area `from` may not include `included`; nothing when it may.
std::optional<std::string> include_problem(const std::string& from, const std::string& included) {
  const auto& table = allowed_includes();
  const auto rules = table.find(from);
  if (rules == table.end()) return "its folder is in no layer";
  const std::string to = area_of(included);
  if (to.empty()) return "the include does not name its area";
  if (rules->second.count(to) == 0) return from + " may not include " + to;
  return std::nullopt;
}

TEST(IncludeDirection, TheRuleRefusesUpwardAndSidewaysIncludes) {
  const struct {
    const char* from;
    const char* included;
    bool allowed;
  } cases[] = {
      {"demo", "gfx/screen.h", true},
      {"demo", "services/clock.h", true},
      {"app", "platform/sdl/sdl_host.h", true},
      {"platform/web", "platform/pc_keyboard.h", true},
      {"gfx", "services/clock.h", false},
      {"platform/sdl", "app/options.h", false},
      {"platform/sdl", "export/png_writer.h", false},
      {"export", "platform/headless_host.h", false},
      {"platform/web", "platform/sdl/key_map.h", false},
      {"app", "platform/web/web_host.h", false},
      {"gfx", "screen.h", false},
      {"tools", "gfx/screen.h", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!include_problem(c.from, c.included), c.allowed) << c.from << " -> " << c.included;
  }
}

TEST(IncludeDirection, EverySourceIncludesOnlyTheLayersBelowIt) {
  const fs::path src = fs::path(VORTEX_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> problems;
  std::set<std::string> areas_seen;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string file = entry.path().lexically_relative(src).generic_string();
    const std::string from = area_of(file);
    areas_seen.insert(from);
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include_line)) continue;
      if (const auto problem = include_problem(from, match[1].str())) {
        problems.push_back("src/" + file + ":" + std::to_string(number) + ": \"" + match[1].str() +
                           "\": " + *problem);
      }
    }
  }
  std::string report;
  for (const std::string& problem : problems) report += problem + "\n";
  EXPECT_TRUE(problems.empty()) << report;
  // The walk reached every layer of the table.
  for (const auto& [area, rules] : allowed_includes())
    EXPECT_EQ(areas_seen.count(area), 1u) << area;
}

}  // namespace
