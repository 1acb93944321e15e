// The video export as a module of its own: runs that make no video load none of FFmpeg's
// libraries, and a program without its module says so in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs the binary to its end and returns its status and stderr. The log is read only after the
// wait, and into a string, because the logs directory is removed on return. That directory needs a
// name no caller uses for its own: creating a ScratchDirectory first deletes what stands at its
// path.
Outcome run_program(const std::string& binary, std::vector<std::string> args,
                    std::vector<std::string> env = {}) {
  const testing::ScratchDirectory logs("vortex_module_logs");
  testing::ChildSetup setup;
  setup.args = std::move(args);
  setup.env = std::move(env);
  setup.out = logs.file("out");
  setup.err = logs.file("err");
  setup.program = binary;
  Outcome outcome;
  outcome.status = testing::exit_status(testing::spawn(setup), std::chrono::seconds(120));
  outcome.err = testing::slurp(setup.err);
  return outcome;
}

TEST(VideoModule, OnlyARunThatMakesAVideoLoadsTheVideoLibraries) {
  const testing::ScratchDirectory dir("vortex_module");
  const struct {
    std::vector<std::string> args;
    bool loads;
  } cases[] = {
      {{"--version"}, false},
      {{"--help"}, false},
      {{"--headless"}, false},
      {{"--gif", dir.file("run.gif")}, false},
      {{"--png-at", "700", dir.file("face.png")}, false},
      {{"--video", dir.file("run.mp4"), "--video-fps", "1", "--export-size", "320x200"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    // The dynamic loader names every library it loads.
    const Outcome o = run_program(VORTEX_BINARY, c.args, {"LD_DEBUG=libs"});
    EXPECT_EQ(o.status, 0);
    for (const char* library : {"libavcodec.so", "libavformat.so", "libavutil.so"}) {
      // Compared with loads both ways: the video case shows that the searched text does appear
      // when a library is loaded, which gives the other cases their meaning. The names stop at
      // .so, so any version suffix matches.
      EXPECT_EQ(o.err.find(std::string("find library=") + library) != std::string::npos, c.loads)
          << library;
    }
  }
}

TEST(VideoModule, WithoutItsModuleTheProgramSaysSoAndMakesNothing) {
  const testing::ScratchDirectory dir("vortex_no_module");
  const std::filesystem::path binary = dir.file("vortex");
  // The copy stands alone in a fresh directory, with no vortex-video.so beside it. copy_file keeps
  // the permissions, so the copy can be executed.
  std::filesystem::copy_file(VORTEX_BINARY, binary);
  const std::string video = dir.file("run.mp4");
  const Outcome o = run_program(binary.string(), {"--video", video});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "vortex: cannot write " + video +
                       ": the video export cannot be loaded (vortex-video.so is not installed)\n");
  // The failure must not leave even an empty file under the requested name.
  EXPECT_FALSE(std::filesystem::exists(video));
  // Everything else plays as ever.
  EXPECT_EQ(run_program(binary.string(), {"--headless"}).status, 0);
}

}  // namespace
}  // namespace vortex::app
