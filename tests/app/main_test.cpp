// The program as a user runs it: what goes to stdout and stderr, and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Outcome run_vortex(const std::string& args) {
  const fs::path base = fs::temp_directory_path() / ("vortex_main_" + std::to_string(::getpid()));
  const fs::path out = base.string() + ".out";
  const fs::path err = base.string() + ".err";
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + VORTEX_BINARY +
                              " " + args + " >" + out.string() + " 2>" + err.string();
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = slurp(out);
  outcome.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

TEST(Program, HelpGoesToStdoutWithStatus0) {
  const Outcome o = run_vortex("--help");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("Usage"), std::string::npos);
  EXPECT_TRUE(o.err.empty());
}

TEST(Program, VersionIsOneLine) {
  const Outcome o = run_vortex("--version");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "vortex 1.0.0\n");
}

TEST(Program, ABadCommandLineIsOneLineOnStderrAndStatus2) {
  for (const char* args : {"--scale 0", "--bogus", "--png-at 3", "--start-at 9"}) {
    const Outcome o = run_vortex(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_TRUE(o.out.empty()) << args;
    ASSERT_FALSE(o.err.empty()) << args;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << args << ": " << o.err;
    EXPECT_EQ(o.err.rfind("vortex: ", 0), 0u) << o.err;
  }
}

}  // namespace
