// The project's files as kept: none holds what an unfinished merge leaves, the lines that open
// and close the two sides of a conflict. A README or a source landed that way reads as both
// versions at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Build trees (anywhere, known by their cache), installed packages and the page's output hold
// nothing the project keeps.
bool skipped(const fs::path& dir) {
  const std::string name = dir.filename().string();
  return name == ".git" || name == "node_modules" || name == "dist" || name == "out" ||
         fs::exists(dir / "CMakeCache.txt");
}

// The lines of `text` (numbered from 1) that open or close a side of a conflict.
std::vector<int> conflict_lines(std::istream& text) {
  const std::string opens = std::string(7, '<') + " ";
  const std::string closes = std::string(7, '>') + " ";
  std::vector<int> found;
  std::string line;
  for (int number = 1; std::getline(text, line); ++number) {
    if (line.rfind(opens, 0) == 0 || line.rfind(closes, 0) == 0) found.push_back(number);
  }
  return found;
}

TEST(SourceTree, TheMarkersOfAConflictAreFoundWhereALineBeginsWithThem) {
  const std::string left(7, '<');
  const std::string right(7, '>');
  std::istringstream text("a\n" + left + " HEAD\nb\n" + std::string(7, '=') + "\nc\n" + right +
                          " main\nx " + left + " y\n");
  EXPECT_EQ(conflict_lines(text), (std::vector<int>{2, 6}));
}

TEST(SourceTree, NoFileHoldsAnUnfinishedMerge) {
  const fs::path source(VORTEX_SOURCE_DIR);
  std::size_t read = 0;
  for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && skipped(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::ifstream file(it->path(), std::ios::binary);
    ASSERT_TRUE(file) << it->path();
    ++read;
    const std::vector<int> lines = conflict_lines(file);
    EXPECT_TRUE(lines.empty()) << fs::relative(it->path(), source).string() << " line "
                               << lines.front() << " is a conflict's";
  }
  EXPECT_GT(read, 0u) << "nothing read under " << source;
}

}  // namespace
