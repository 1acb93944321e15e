// The tests' own wait for a program under test: a program that crashes ends it at once, however
// long its guard, and its end is still there to be read.
#include "child_process.h"

#include <gtest/gtest.h>

#include <chrono>

#include "scratch_directory.h"

namespace vortex::app {
namespace {

TEST(ChildProcess, AWaitForAProgramThatCrashesEndsWhenItDies) {
  const testing::ScratchDirectory dir("vortex_child_crash");
  testing::ChildSetup setup;
  setup.program = "/bin/sh";
  setup.args = {"-c", "sleep 0.2; kill -SEGV $$"};
  setup.out = dir.file("out");
  setup.err = dir.file("err");
  const pid_t pid = testing::spawn(setup);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(testing::eventually_while_running(
      pid, [] { return false; }, std::chrono::minutes(10)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(testing::exit_status(pid, std::chrono::seconds(1)), -1) << "ended by a signal";
}

}  // namespace
}  // namespace vortex::app
