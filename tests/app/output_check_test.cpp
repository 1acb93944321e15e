// A standard output that cannot be written (the trace sent to a full disk) fails the run.
#include "app/output_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "child_process.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

TEST(CheckedOutputStatus, AFailedOutputTurnsSuccessInto1WithOneLine) {
  std::ostringstream broken, err;
  // A string stream does not fail by itself, so the bad bit stands in for a write that went wrong
  // earlier.
  broken.setstate(std::ios::badbit);
  EXPECT_EQ(checked_output_status(0, broken, err), 1);
  EXPECT_EQ(err.str(), "vortex: cannot write the standard output\n");
}

TEST(CheckedOutputStatus, KeepsEveryOtherStatus) {
  // Success with a working output stays 0, and a status that already reports a failure is kept
  // even when the output failed too: {2, true} gives 2, not 1. In those cases nothing may be added
  // to err.
  const struct {
    int status;
    bool output_failed;
  } cases[] = {{0, false}, {1, false}, {2, false}, {143, false}, {1, true}, {2, true}, {130, true}};
  for (const auto& c : cases) {
    std::ostringstream out, err;
    if (c.output_failed) out.setstate(std::ios::badbit);
    EXPECT_EQ(checked_output_status(c.status, out, err), c.status) << c.status;
    EXPECT_TRUE(err.str().empty()) << "the run's own line says what went wrong";
  }
}

// Runs the program as a child process, because the failure has to come from a real write. On Linux
// /dev/full can be opened, but writing to it reports a full disk.
TEST(CheckedOutputStatus, TheTraceToAFullDeviceIsStatus1) {
  const testing::ScratchDirectory dir("vortex_output_check");
  testing::ChildSetup setup;
  setup.args = {"--trace"};
  setup.out = "/dev/full";
  setup.err = dir.file("err");
  EXPECT_EQ(testing::exit_status(testing::spawn(setup)), 1);
  const std::string err = testing::slurp(setup.err);
  // Looks for the line inside the text instead of comparing the whole, since a tracing run also
  // writes its summary to the standard error.
  EXPECT_NE(err.find("vortex: cannot write the standard output\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace vortex::app
