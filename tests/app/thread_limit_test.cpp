// A limit on the user's processes (ulimit -u, which counts threads) costs the program only
// speed: the GIF's coders, the video's encoder and the stop watchdog do without the threads
// that cannot start, and the run makes what it makes without the limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "export/video_reader.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

// A user of its own for each test process (tests run at once, here and in other checkouts), so
// that no other test's processes count against the limit. Root is not held to the limit: a
// run by root drops to this user. Any other user already runs more processes than a limit of
// 1, so that there no thread can start either.
uid_t limited_user() {
  return static_cast<uid_t>(100000 + ::getpid() % 800000);
}

struct LimitedRun {
  int status = -1;
  std::string out, err;
};

LimitedRun run_limited(const testing::ScratchDirectory& dir, std::vector<std::string> args,
                       std::optional<rlim_t> limit, int stop_after_ms = -1) {
  testing::ChildSetup setup;
  setup.args = std::move(args);
  setup.out = dir.file("out");
  setup.err = dir.file("err");
  setup.as_user = limited_user();
  setup.env = testing::without_leak_check();  // its thread is refused
  setup.process_limit = limit;
  const pid_t pid = testing::spawn(setup);
  if (stop_after_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(stop_after_ms));
    ::kill(pid, SIGTERM);
  }
  LimitedRun run;
  run.status = testing::exit_status(pid, std::chrono::seconds(120));
  run.out = testing::slurp(setup.out);
  run.err = testing::slurp(setup.err);
  return run;
}

std::vector<rlim_t> limits() {
  // As root, limits that let some threads start and not others, too.
  if (::geteuid() == 0) return {1, 2, 3, 5};
  return {1};
}

TEST(ThreadLimit, EveryRunMakesWhatItMakesWithoutTheLimit) {
  const testing::ScratchDirectory dir("vortex_thread_limit");
  ::chmod(dir.path().c_str(), 0777);
  const std::string gif = dir.file("finale.gif"), video = dir.file("end.mp4");
  const std::vector<std::string> gif_run = {"--gif", gif, "--start-at", "finale"};
  const std::vector<std::string> video_run = {"--video",   video,           "--start-at",
                                              "tick:1870", "--export-size", "320x200"};
  ASSERT_EQ(run_limited(dir, gif_run, std::nullopt).status, 0);
  const std::string unlimited_gif = testing::slurp(gif);
  ASSERT_FALSE(unlimited_gif.empty());

  for (const rlim_t limit : limits()) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const LimitedRun headless = run_limited(dir, {"--headless"}, limit);
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(headless.out, "headless run: 2079 waits, 1887 ticks, 103.64 s\n");
    EXPECT_EQ(headless.err, "");

    std::filesystem::remove(gif);
    const LimitedRun coded = run_limited(dir, gif_run, limit);
    EXPECT_EQ(coded.status, 0) << coded.err;
    EXPECT_EQ(testing::slurp(gif), unlimited_gif) << "the same bytes on fewer threads";

    std::filesystem::remove(video);
    const LimitedRun encoded = run_limited(dir, video_run, limit);
    EXPECT_EQ(encoded.status, 0) << encoded.err;
    exporting::testing::VideoInfo info;
    std::string error;
    EXPECT_TRUE(exporting::testing::read_video(video, info, &error)) << error;
    EXPECT_EQ(info.frames, 17) << "one frame per tick from 1870 to the end";
  }
}

TEST(ThreadLimit, WithoutItsWatchdogTheRunStillStopsAtASignal) {
  // The trace into a pipe that is read no further than its first bytes: the run soon blocks
  // in a write, which the stop interrupts.
  const testing::ScratchDirectory dir("vortex_thread_limit_stop");
  ::chmod(dir.path().c_str(), 0777);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  testing::ChildSetup setup;
  setup.args = {"--trace"};
  setup.stdout_fd = ends[1];
  setup.err = dir.file("err");
  setup.as_user = limited_user();
  setup.env = testing::without_leak_check();  // its thread is refused
  setup.process_limit = 1;
  const pid_t pid = testing::spawn(setup);
  ::close(ends[1]);
  char first[16];
  EXPECT_GT(::read(ends[0], first, sizeof first), 0) << "nothing came";
  ::kill(pid, SIGTERM);
  EXPECT_EQ(testing::exit_status(pid, std::chrono::seconds(10)), 128 + SIGTERM);
  ::close(ends[0]);
  EXPECT_EQ(testing::slurp(setup.err), "vortex: stopped by SIGTERM\n");
}

}  // namespace
}  // namespace vortex::app
