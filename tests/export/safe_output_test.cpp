// The program's exports where things go wrong around them: runs at once on one target,
// another user's links in a shared directory, devices and FIFOs as targets, files that only
// look like temporaries, a file-size limit, a full standard output, SIGKILL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/child_process.h"
#include "app/scratch_directory.h"
#include "export/other_user.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::testing::ChildSetup;
using app::testing::eventually;
using app::testing::eventually_while_running;
using app::testing::exit_status;
using app::testing::ScratchDirectory;
using app::testing::slurp;
using app::testing::spawn;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The pictures frames.txt names, the list itself included.
std::set<std::string> listed(const fs::path& dir) {
  std::set<std::string> names{"frames.txt"};
  std::ifstream list(dir / "frames.txt");
  for (std::string line; std::getline(list, line);) {
    if (line.rfind("file '", 0) == 0) names.insert(line.substr(6, line.size() - 7));
  }
  return names;
}

// Long enough for whole runs in a sanitized build on a busy machine; a run that hangs still
// fails.
constexpr auto kRunGuard = std::chrono::minutes(10);

class SafeOutput : public ::testing::Test {
 protected:
  SafeOutput() : scratch("vortex_safe_output") {}

  // The GIF of a whole run, made once: what every run on any target must deliver.
  static const std::string& reference_gif() {
    static const std::string gif = [] {
      ScratchDirectory dir("vortex_safe_output_reference");
      ChildSetup setup;
      setup.args = {"--gif", dir.file("run.gif")};
      setup.out = dir.file("out");
      setup.err = dir.file("err");
      return exit_status(spawn(setup), kRunGuard) == 0 ? slurp(dir.file("run.gif")) : std::string();
    }();
    return gif;
  }

  ChildSetup program(std::vector<std::string> args, const std::string& log = "log") const {
    ChildSetup setup;
    setup.args = std::move(args);
    setup.out = scratch.file(log + ".out");
    setup.err = scratch.file(log + ".err");
    return setup;
  }

  // Runs the program to its end: the exit status.
  int run(std::vector<std::string> args) const {
    return exit_status(spawn(program(args)), kRunGuard);
  }
  std::string err(const std::string& log = "log") const {
    return slurp(scratch.file(log + ".err"));
  }

  fs::path make_dir(const std::string& name) const {
    fs::create_directory(scratch.path() / name);
    return scratch.path() / name;
  }

  ScratchDirectory scratch;
};

TEST_F(SafeOutput, EightRunsOnOneGifAllSucceedAndLeaveOneCompleteFile) {
  const fs::path out = make_dir("out");
  const std::string gif = (out / "same.gif").string();
  std::vector<pid_t> runs;
  for (int i = 0; i < 8; ++i) {
    runs.push_back(spawn(program({"--gif", gif}, "run" + std::to_string(i))));
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(exit_status(runs[i], kRunGuard), 0) << "run " << i;
    // One line, what the run made.
    const std::string said = err("run" + std::to_string(i));
    EXPECT_EQ(said.rfind("vortex: wrote " + gif + " (640×480 GIF, 103.64 s, 2.97 MB)\n", 0), 0u)
        << "run " << i << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  EXPECT_EQ(entries(out), std::vector<std::string>{"same.gif"});
  EXPECT_TRUE(slurp(gif) == reference_gif()) << "the GIF is one run's, whole";
}

TEST_F(SafeOutput, TwoRunsOnOneFramesDirectoryBothHaveEverythingTheyList) {
  const fs::path frames = make_dir("frames");
  std::ofstream(frames / "tick-000073.png") << "an old picture";
  std::ofstream(frames / "mine.txt") << "the user's";
  const pid_t first = spawn(program({"--frames", frames.string()}, "first"));
  const pid_t second = spawn(program({"--frames", frames.string()}, "second"));
  EXPECT_EQ(exit_status(first, kRunGuard), 0) << err("first");
  EXPECT_EQ(exit_status(second, kRunGuard), 0) << err("second");
  std::set<std::string> expected = listed(frames);
  EXPECT_GT(expected.size(), 1000u);
  expected.insert("mine.txt");
  const std::vector<std::string> found = entries(frames);
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected)
      << "every listed picture, the user's file, and nothing else";
  EXPECT_EQ(slurp(frames / "tick-000073.png").substr(1, 3), "PNG");
  EXPECT_EQ(slurp(frames / "mine.txt"), "the user's");
}

// Files that look like the temporaries of a writer that used fixed names are the user's.
TEST_F(SafeOutput, FilesNamedLikeTemporariesAreNeverTouched) {
  const fs::path out = make_dir("out");
  const std::vector<std::string> theirs = {"movie.gif.part", "movie.gif.frames.part",
                                           "frames/frames.txt.part", "frames/tick-000073.png.part"};
  fs::create_directory(out / "frames");
  for (const std::string& name : theirs) std::ofstream(out / name) << name;
  EXPECT_EQ(run({"--gif", (out / "movie.gif").string(), "--frames", (out / "frames").string()}), 0)
      << err();
  for (const std::string& name : theirs) EXPECT_EQ(slurp(out / name), name);
  EXPECT_TRUE(slurp(out / "movie.gif") == reference_gif());
}

// Another user plants links in a directory everyone shares (mode 1777), at every name a
// writer with fixed temporary names would use and at the outputs themselves, all aimed at
// root's files. Root's runs there change none of those files and none of the links.
TEST_F(SafeOutput, AnotherUsersLinksInASharedDirectoryLeadNowhere) {
  if (!testing::can_act_as_other_user()) GTEST_SKIP() << "needs root to act as another user";
  testing::SharedDirectory shared("vortex_safe_output_shared");
  const fs::path victim = shared.outside("victim");
  std::ofstream(victim) << "precious";
  const fs::path sh = shared.path();
  const std::vector<std::string> planted = {"out.gif.part", "out.gif.frames.part", "shot.png.part",
                                            "taken.gif",    "taken.png",           "taken_dir"};
  ASSERT_TRUE(testing::as_other_user([&] {
    for (const std::string& name : planted) {
      if (::symlink(victim.c_str(), (sh / name).c_str()) != 0) return false;
    }
    // A directory of that user's own where root's frames will go, with links inside.
    if (::mkdir((sh / "theirs").c_str(), 0777) != 0) return false;
    for (const char* name : {"frames.txt.part", "tick-000073.png.part", "tick-000000.png.part"}) {
      if (::symlink(victim.c_str(), (sh / "theirs" / name).c_str()) != 0) return false;
    }
    return true;
  }));

  EXPECT_EQ(run({"--gif", (sh / "out.gif").string(), "--png-at", "5", (sh / "shot.png").string(),
                 "--frames", (sh / "theirs").string()}),
            0)
      << err();
  EXPECT_TRUE(slurp(sh / "out.gif") == reference_gif());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sh / "out.gif")));
  EXPECT_TRUE(fs::exists(sh / "theirs" / "frames.txt"));
  for (const char* target : {"taken.gif", "taken.png", "taken_dir"}) {
    const bool frames = std::string(target) == "taken_dir";
    EXPECT_EQ(run({frames ? "--frames" : "--gif", (sh / target).string()}), 2) << target;
    EXPECT_NE(err().find("is a link another user made in a shared directory"), std::string::npos)
        << err();
  }
  EXPECT_EQ(slurp(victim), "precious");
  for (const std::string& name : planted) {
    EXPECT_TRUE(fs::is_symlink(sh / name)) << name << " is still that user's link";
  }
  for (const char* name : {"frames.txt.part", "tick-000073.png.part", "tick-000000.png.part"}) {
    EXPECT_TRUE(fs::is_symlink(sh / "theirs" / name)) << name;
  }
}

TEST_F(SafeOutput, DevicesAndFifosAreWrittenIntoAndStayWhatTheyAre) {
  EXPECT_EQ(run({"--gif", "/dev/null"}), 0) << err();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(run({"--png-at", "5", "/dev/full"}), 1);
  EXPECT_EQ(err(), "vortex: cannot write /dev/full: No space left on device\n");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  const fs::path fifo = scratch.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = slurp(fifo); });
  EXPECT_EQ(run({"--gif", fifo.string()}), 0) << err();
  // A program that ended without opening the FIFO (a crash) leaves the reader in its open:
  // a writer of our own lets it through to the end of the file.
  if (const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); unblock >= 0) {
    ::close(unblock);
  }
  reader.join();
  EXPECT_TRUE(received == reference_gif()) << "the reader gets the whole GIF";
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// Another user takes the name of root's GIF during the run (free at the check before it): a
// FIFO they read, a socket they listen on, a file of theirs anyone may write, a link to a file
// of their choosing. The run ends 1 with one line naming what took it; they get nothing.
TEST_F(SafeOutput, ANameAnotherUserTakesDuringTheRunGetsNothingOfTheExport) {
  if (!testing::can_act_as_other_user()) GTEST_SKIP() << "needs root to act as another user";
  const struct {
    const char* what;
    const char* command;  // run by the other user at $T, the target, with $V a file of theirs
  } cases[] = {
      {"FIFO", "mkfifo -m 666 \"$T\""},
      {"socket",
       "python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \"$T\""},
      {"file", "echo theirs > \"$T\" && chmod 666 \"$T\""},
      {"symbolic link", "ln -s \"$V\" \"$T\""},
  };
  for (const auto& c : cases) {
    testing::SharedDirectory shared("vortex_safe_output_taken");
    const fs::path gif = shared.path() / "v.gif", early = shared.path() / "early.png";
    const fs::path victim = shared.path() / "theirs.txt";
    ASSERT_TRUE(testing::as_other_user(
        [&] { return std::system(("echo theirs > '" + victim.string() + "'").c_str()) == 0; }));
    const pid_t pid = spawn(program({"--png-at", "5", early.string(), "--gif", gif.string()}));
    // Held still once the run is under way (its first picture is out), as the name is taken.
    ASSERT_TRUE(eventually_while_running(
        pid, [&] { return fs::exists(early); }, kRunGuard))
        << err();
    ::kill(pid, SIGSTOP);
    const bool under_way = !fs::exists(gif);
    const std::string command =
        std::string("T='") + gif.string() + "' V='" + victim.string() + "'; " + c.command;
    const bool planted = testing::as_other_user([&] { return std::system(command.c_str()) == 0; });
    ::kill(pid, SIGCONT);
    const int status = exit_status(pid, kRunGuard);
    if (!under_way) GTEST_SKIP() << "the run ended before it could be held";
    ASSERT_TRUE(planted) << c.what;
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(err(), "vortex: cannot write " + gif.string() + ": another user's " + c.what +
                         " took its name during the run\n");
    struct stat st {};
    ASSERT_EQ(::lstat(gif.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_uid, testing::kOtherUser) << c.what << " is still theirs";
    if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(slurp(gif), "theirs\n");
    }
    EXPECT_EQ(slurp(victim), "theirs\n") << c.what;
    EXPECT_EQ(entries(shared.path()),
              (std::vector<std::string>{"early.png", "theirs.txt", "v.gif"}))
        << c.what;
  }
}

// A FIFO nobody reads holds the writer in its open at the end of the run; a stop still ends
// the run there, with nothing left.
TEST_F(SafeOutput, AStopWhileAFifoWaitsForItsReaderEndsTheRun) {
  const fs::path fifo = scratch.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = spawn(program({"--gif", fifo.string()}));
  const auto in_open = [&] {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return static_cast<bool>(syscall >> number) && number == SYS_openat;
  };
  ASSERT_TRUE(eventually_while_running(pid, in_open, kRunGuard))
      << "the run never came to open the FIFO: " << err();
  ::kill(pid, SIGTERM);
  EXPECT_EQ(exit_status(pid, kRunGuard), 143);
  EXPECT_EQ(err(), "vortex: stopped by SIGTERM\n");
  EXPECT_EQ(entries(scratch.path()), (std::vector<std::string>{"fifo", "log.err", "log.out"}));
}

// SIGXFSZ is not fatal: a write past the limit fails as on a full disk, with one line and
// status 1, and nothing of the run's GIF or frames stays; a picture taken before stays.
TEST_F(SafeOutput, AFileSizeLimitIsAWriteFailureThatLeavesOnlyEarlierPictures) {
  const fs::path out = make_dir("out");
  ChildSetup setup = program({"--png-at", "5", (out / "early.png").string(), "--frames",
                              (out / "frames").string(), "--gif", (out / "run.gif").string()});
  setup.file_size_limit = 100 * 1000;  // the GIF is 1.9 MB
  EXPECT_EQ(exit_status(spawn(setup), kRunGuard), 1);
  EXPECT_EQ(err(), "vortex: cannot write " + (out / "run.gif").string() + ": File too large\n");
  EXPECT_EQ(entries(out), std::vector<std::string>{"early.png"});
}

// The trace goes to a full disk: the run fails before any export is in place, and says no
// more than that.
TEST_F(SafeOutput, AStandardOutputThatCannotBeWrittenLeavesNoExportAndNoSummary) {
  const fs::path out = make_dir("out");
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ChildSetup setup = program({"--trace", "--gif", (out / "run.gif").string()});
  setup.stdout_fd = full;
  EXPECT_EQ(exit_status(spawn(setup), kRunGuard), 1);
  ::close(full);
  EXPECT_EQ(err(), "vortex: cannot write the standard output\n");
  EXPECT_EQ(entries(out), std::vector<std::string>{});
}

// Killed at any moment, the program leaves no part of a file under a final name: at most its
// private directory of frames, whose name says what it is.
TEST_F(SafeOutput, AfterSigkillNoPartialFileHasAFinalName) {
  const fs::path out = make_dir("out");
  const fs::path frames = out / "frames";
  const pid_t pid =
      spawn(program({"--gif", (out / "run.gif").string(), "--frames", frames.string()}));
  const auto pictures_begun = [&] {
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(frames, missing)) {
      if (entry.is_directory() && !fs::is_empty(entry.path(), missing)) return true;
    }
    return false;
  };
  ASSERT_TRUE(eventually_while_running(pid, pictures_begun, kRunGuard)) << err();
  ::kill(pid, SIGKILL);
  exit_status(pid, kRunGuard);
  EXPECT_EQ(entries(out), std::vector<std::string>{"frames"});
  const std::vector<std::string> left = entries(frames);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".vortex-frames-", 0), 0u) << left[0];
}

}  // namespace
}  // namespace vortex::exporting
