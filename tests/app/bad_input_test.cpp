// Every malformed command line, given to the built program: one line on stderr naming the
// problem, nothing on stdout, exit status 2, and no file or directory left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

namespace fs = std::filesystem;
using testing::ChildSetup;
using testing::ScratchDirectory;

struct BadInput {
  std::vector<std::string> args;  // "@" stands for the scratch directory
  std::string problem;            // what the line must say, "@" as in args
  bool as_nobody = false;         // permissions mean nothing to root
};

const BadInput kBadInputs[] = {
    // Options and arguments that do not exist.
    {{"--bogus"}, "unknown option '--bogus'"},
    {{"-q"}, "unknown option '-q'"},
    {{"stray"}, "unexpected argument 'stray'"},
    {{"--scale", "2", "3"}, "unexpected argument '3'"},
    // Values left out: at the end, before another option, or empty.
    {{"--scale"}, "--scale needs N"},
    {{"--png-at", "3"}, "--png-at needs T FILE"},
    {{"--gif", "--trace"}, "--gif needs FILE"},
    {{"--frames", "--headless"}, "--frames needs DIR"},
    {{"--png-at", "3", "--headless"}, "--png-at needs T FILE"},
    {{"--gif="}, "--gif needs FILE"},
    {{"--gif", ""}, "--gif: the file name is empty"},
    {{"--png-at", "3", ""}, "--png-at: the file name is empty"},
    {{"--frames", ""}, "--frames: the directory name is empty"},
    {{"--scale", ""}, "--scale: '' is not a whole number from 1 to 64"},
    {{"--start-at", ""}, "--start-at: '' is not a scene number"},
    // Numbers that are no numbers or out of range.
    {{"--scale", "big"}, "--scale: 'big' is not a whole number from 1 to 64"},
    {{"--scale", "0"}, "--scale: '0' is not a whole number from 1 to 64"},
    {{"--scale", "-2"}, "--scale: '-2' is not a whole number from 1 to 64"},
    {{"--scale", "65"}, "--scale: '65' is not a whole number from 1 to 64"},
    {{"--scale", "2.5"}, "--scale: '2.5' is not a whole number from 1 to 64"},
    {{"--png-at", "-1", "@/a.png"}, "--png-at: tick '-1' is not a whole number >= 0"},
    {{"--png-at", "1.5", "@/a.png"}, "--png-at: tick '1.5' is not a whole number >= 0"},
    {{"--png-at", "18446744073709551616", "@/a.png"},
     "--png-at: tick '18446744073709551616' is not a whole number >= 0"},
    {{"--start-at", "0"}, "--start-at: '0' is not a scene number 1-8"},
    {{"--start-at", "9"}, "--start-at: '9' is not a scene number 1-8"},
    {{"--start-at", "Spiral"}, "--start-at: 'Spiral' is not a scene number 1-8"},
    {{"--aspect", "16:9"}, "--aspect: '16:9' is neither square nor 4:3"},
    {{"--shot-size", "1600"}, "--shot-size: '1600' is not a size WxH"},
    {{"--shot-size", "0x1200"}, "--shot-size: '0x1200' is not a size WxH"},
    {{"--shot-size", "1600x"}, "--shot-size: '1600x' is not a size WxH"},
    {{"--shot-size", "16385x100"}, "--shot-size: '16385x100' is not a size WxH"},
    {{"--shot-size", "1600x-1"}, "--shot-size: '1600x-1' is not a size WxH"},
    // Output paths that cannot be written.
    {{"--gif", "@/a_directory"}, "--gif: '@/a_directory' is a directory"},
    {{"--png-at", "5", "@/a_directory"}, "--png-at: '@/a_directory' is a directory"},
    {{"--frames", "@/a_file"}, "--frames: '@/a_file' is not a directory"},
    {{"--gif", "@/missing/run.gif"}, "--gif: '@/missing/run.gif': '@/missing' does not exist"},
    {{"--png-at", "1", "@/missing/a.png"}, "'@/missing' does not exist"},
    {{"--frames", "@/missing/frames"}, "'@/missing' does not exist"},
    {{"--gif", "@/a_file/run.gif"}, "'@/a_file' is not a directory"},
    {{"--gif", "@/locked/run.gif"}, "'@/locked' is not writable", true},
    {{"--png-at", "1", "@/locked/a.png"}, "'@/locked' is not writable", true},
    {{"--frames", "@/locked"}, "--frames: '@/locked' is not writable", true},
    {{"--frames", "@/locked/frames"}, "'@/locked' is not writable", true},
    {{"--gif", "@/open/locked_file"},
     "--gif: '@/open/locked_file' exists and is not writable",
     true},
    // A bad option among good ones: nothing runs.
    {{"--headless", "--gif", "@/run.gif", "--scale", "0"}, "--scale: '0'"},
};

std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, dir);
    at += dir.size();
  }
  return text;
}

std::set<fs::path> entries_of(const fs::path& dir) {
  std::set<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) entries.insert(entry.path());
  return entries;
}

TEST(BadCommandLine, IsOneLineNamingTheProblemWithStatus2AndLeavesNothingBehind) {
  ScratchDirectory dir("vortex_bad_input");
  const ScratchDirectory logs("vortex_bad_input_logs");
  const std::string d = dir.path().string();
  fs::create_directory(dir.path() / "a_directory");
  { std::ofstream(dir.file("a_file")) << "x"; }
  fs::create_directory(dir.path() / "locked");
  ::chmod(dir.file("locked").c_str(), 0555);
  fs::create_directory(dir.path() / "open");  // writable by anyone, holding a read-only file
  ::chmod(dir.file("open").c_str(), 0777);
  { std::ofstream(dir.file("open/locked_file")) << "x"; }
  ::chmod(dir.file("open/locked_file").c_str(), 0444);
  const std::set<fs::path> before = entries_of(dir.path());

  for (const BadInput& bad : kBadInputs) {
    ChildSetup setup;
    for (const std::string& a : bad.args) setup.args.push_back(with_dir(a, d));
    setup.out = logs.file("out");
    setup.err = logs.file("err");
    setup.cwd = dir.path();
    setup.as_nobody = bad.as_nobody;
    const std::string shown = with_dir(bad.problem, d);
    EXPECT_EQ(testing::exit_status(testing::spawn(setup)), 2) << shown;
    const std::string err = testing::slurp(setup.err);
    EXPECT_EQ(err.rfind("vortex: ", 0), 0u) << err;
    EXPECT_NE(err.find(shown), std::string::npos) << "wanted: " << shown << "\ngot: " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_TRUE(testing::slurp(setup.out).empty()) << shown;
    EXPECT_EQ(entries_of(dir.path()), before) << shown << ": the directory changed";
  }
  ::chmod(dir.file("locked").c_str(), 0755);
}

}  // namespace
}  // namespace vortex::app
