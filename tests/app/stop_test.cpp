// A stop asked for by a signal, as the run sees it: the run unwinds at its next wait with
// status 128 + the signal and one line on stderr, and leaves no export behind.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sstream>
#include <string>

#include "app/run.h"
#include "demo/run.h"
#include "demo/sequence.h"
#include "hooked_host.h"
#include "scratch_directory.h"
#include "services/stop_request.h"

namespace vortex::app {
namespace {

using testing::HookedHost;
using testing::ScratchDirectory;

class StopTest : public ::testing::Test {
 protected:
  StopTest() : run(std::make_unique<demo::Run>(host)) { services::clear_stop_request(); }
  ~StopTest() override { services::clear_stop_request(); }

  void stop_at(std::uint64_t tick, int signal) {
    host.hook_at = tick;
    host.hook = [signal] { services::request_stop(signal); };
  }

  HookedHost host;
  std::unique_ptr<demo::Run> run;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(StopTest, AHeadlessExportStoppedMidRunLeavesNoFileAndNoSummary) {
  ScratchDirectory dir("vortex_stop");
  Options options;
  options.trace = true;
  options.gif = dir.file("run.gif");
  stop_at(500, SIGTERM);
  EXPECT_EQ(run_headless(options, host, *run, out, err), 143);
  EXPECT_EQ(err.str(), "vortex: stopped by SIGTERM\n");
  EXPECT_EQ(host.tick_count(), 500u) << "the run stops at the wait where the request came";
  EXPECT_TRUE(dir.empty()) << "neither the GIF nor its temporary file";
  EXPECT_EQ(out.str().find("\nend\t"), std::string::npos) << "the run did not reach its end";
}

TEST_F(StopTest, APacedRunStopsAlsoWhileFastForwardingToItsStartScene) {
  Options options;
  options.start_at = demo::SeekTarget{0, 7};
  services::request_stop(SIGINT);  // pending as the opening, run unseen, begins its hold
  EXPECT_EQ(app::run(options, host, out, err), 130);
  EXPECT_EQ(err.str(), "vortex: stopped by SIGINT\n");
  // Stopped before anything played, the recording of the states it began stopped as well.
  EXPECT_EQ(host.tick_count(), 0u) << "nothing played";
}

TEST_F(StopTest, WithoutAStopTheExportIsComplete) {
  ScratchDirectory dir("vortex_stop");
  Options options;
  options.gif = dir.file("run.gif");
  EXPECT_EQ(run_headless(options, host, *run, out, err), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(options.gif));
  EXPECT_FALSE(std::filesystem::exists(options.gif + ".tmp"));
}

}  // namespace
}  // namespace vortex::app
