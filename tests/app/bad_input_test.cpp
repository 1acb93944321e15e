// Malformed command lines given to the built program, the first of each kind (the parser's
// tests give it every case): one line on stderr naming the problem and pointing to --help,
// nothing on stdout, exit status 2, and no file or directory made or removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "bad_command_lines.h"
#include "child_process.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

namespace fs = std::filesystem;
using testing::ChildSetup;
using testing::ScratchDirectory;

TEST(BadCommandLine, IsOneLineNamingTheProblemWithStatus2AndLeavesNothingBehind) {
  ScratchDirectory dir("vortex_bad_input");
  const ScratchDirectory logs("vortex_bad_input_logs");
  const std::string d = dir.path().string();
  testing::make_paths(dir.path());
  const std::vector<fs::path> before = testing::entries_of(dir.path());

  for (const testing::BadCommandLineKind& kind : testing::bad_command_line_kinds()) {
    const testing::BadCommandLine& bad = kind.lines.front();
    ChildSetup setup;
    for (const std::string& a : bad.args) setup.args.push_back(testing::with_dir(a, d));
    setup.out = logs.file("out");
    setup.err = logs.file("err");
    setup.cwd = dir.path();
    setup.as_nobody = bad.as_nobody;
    const std::string shown = testing::with_dir(bad.problem, d);
    EXPECT_EQ(testing::exit_status(testing::spawn(setup)), 2) << kind.kind << " " << shown;
    const std::string err = testing::slurp(setup.err);
    EXPECT_EQ(err.rfind("vortex: ", 0), 0u) << err;
    EXPECT_NE(err.find(shown), std::string::npos) << "wanted: " << shown << "\ngot: " << err;
    EXPECT_NE(err.find("--help"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(std::count_if(err.begin(), err.end(),
                            [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); }),
              1)
        << "no control character but the line's end: " << err;
    EXPECT_TRUE(testing::slurp(setup.out).empty()) << shown;
    EXPECT_EQ(testing::entries_of(dir.path()), before) << shown << ": the directory changed";
  }
  testing::unlock_paths(dir.path());
}

}  // namespace
}  // namespace vortex::app
