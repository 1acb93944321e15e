// SIGINT and SIGTERM sent to the running program: it ends in order with status 128 + the
// signal, one line on stderr, and no file of an unfinished export left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/stop_signals.h"
#include "child_process.h"
#include "export/output_file.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vortex::app::testing::ChildSetup;
using vortex::app::testing::display_env;
using vortex::app::testing::eventually;
using vortex::app::testing::eventually_while_running;
using vortex::app::testing::exit_status;
using vortex::app::testing::ScratchDirectory;
using vortex::app::testing::slurp;
using vortex::app::testing::spawn;

// The line of /proc/<pid>/status that starts with key, without the key.
std::string status_field(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return "";
}

bool catches(pid_t pid, int signal) {
  const std::string mask = status_field(pid, "SigCgt:");
  return !mask.empty() && ((std::stoull(mask, nullptr, 16) >> (signal - 1)) & 1) != 0;
}

bool is_stopped(pid_t pid) {
  return status_field(pid, "State:").find('T') != std::string::npos;
}

struct SignalCase {
  int signal;
  int status;
  const char* line;
};

// A closed terminal or ssh session (SIGHUP), Ctrl+\\ (SIGQUIT) and the user signals stop a run
// as SIGINT and SIGTERM do.
constexpr SignalCase kCases[] = {
    {SIGINT, 130, "vortex: stopped by SIGINT\n"},   {SIGTERM, 143, "vortex: stopped by SIGTERM\n"},
    {SIGHUP, 129, "vortex: stopped by SIGHUP\n"},   {SIGQUIT, 131, "vortex: stopped by SIGQUIT\n"},
    {SIGUSR1, 138, "vortex: stopped by SIGUSR1\n"}, {SIGUSR2, 140, "vortex: stopped by SIGUSR2\n"},
};

// A windowless real-time run: SDL's dummy video driver, named explicitly, as the window host
// requires. Its two minutes are cut short by the signal.
TEST(StopSignal, EndsARealTimeRunWith128PlusTheSignal) {
  if (!vortex::app::testing::kWindowBuild) GTEST_SKIP() << "this build has no window";
  for (const SignalCase& c : kCases) {
    ScratchDirectory dir("vortex_signal");
    ChildSetup setup;
    setup.env = {"SDL_VIDEODRIVER=dummy", "DISPLAY", "WAYLAND_DISPLAY"};
    setup.out = dir.file("out");
    setup.err = dir.file("err");
    const pid_t pid = spawn(setup);
    ASSERT_TRUE(eventually_while_running(
        pid, [&] { return catches(pid, c.signal); }, 10s))
        << c.line;
    ::kill(pid, c.signal);
    EXPECT_EQ(exit_status(pid), c.status) << c.line;
    EXPECT_EQ(slurp(dir.file("err")), c.line);
  }
}

// The headless exports run in well under a second, so the test holds the program with SIGSTOP
// once the first frame picture exists (the frame list and the GIF appear only at the end),
// sends the signal, and lets it go on. Should the run have reached its end before the hold,
// it tries again.
TEST(StopSignal, StopsAHeadlessExportAndLeavesNoFileOfIt) {
  for (const SignalCase& c : kCases) {
    bool stopped_mid_run = false;
    for (int attempt = 0; attempt < 5 && !stopped_mid_run; ++attempt) {
      ScratchDirectory dir("vortex_signal");
      const fs::path exports = dir.path() / "exports";
      fs::create_directory(exports);
      const fs::path gif = exports / "run.gif", frames = exports / "frames";
      ChildSetup setup;
      setup.args = {"--gif", gif.string(), "--frames", frames.string()};
      setup.out = dir.file("out");
      setup.err = dir.file("err");
      const pid_t pid = spawn(setup);
      const bool started = eventually(
          [&] {
            std::error_code missing;
            return !fs::is_empty(frames, missing) && !missing;
          },
          10s);
      ::kill(pid, SIGSTOP);
      eventually([&] { return is_stopped(pid); }, 10s);
      stopped_mid_run =
          started && is_stopped(pid) && !fs::exists(gif) && !fs::exists(frames / "frames.txt");
      ::kill(pid, c.signal);
      ::kill(pid, SIGCONT);
      const int status = exit_status(pid);
      if (!started) break;
      if (!stopped_mid_run) continue;
      EXPECT_EQ(status, c.status) << c.line;
      EXPECT_EQ(slurp(dir.file("err")), c.line);
      EXPECT_TRUE(fs::is_empty(exports)) << c.line << ": neither the GIF nor any frame";
    }
    EXPECT_TRUE(stopped_mid_run) << c.line << ": the run was never held mid-way";
  }
}

// A background job of a non-interactive shell starts with SIGINT and SIGQUIT ignored, and
// nohup starts its command with SIGHUP ignored: they stay ignored, and the other stop signals
// still stop the run.
TEST(StopSignal, SignalsInheritedAsIgnoredStayIgnored) {
  if (!vortex::app::testing::kWindowBuild) GTEST_SKIP() << "this build has no window";
  ScratchDirectory dir("vortex_signal_ignored");
  ChildSetup setup;
  setup.env = {"SDL_VIDEODRIVER=dummy", "DISPLAY", "WAYLAND_DISPLAY"};
  setup.out = dir.file("out");
  setup.err = dir.file("err");
  setup.ignored_signals = {SIGINT, SIGQUIT, SIGHUP};
  const pid_t pid = spawn(setup);
  ASSERT_TRUE(eventually_while_running(
      pid, [&] { return catches(pid, SIGTERM); }, 10s));
  for (const int signal : setup.ignored_signals) {
    EXPECT_FALSE(catches(pid, signal)) << signal;
    ::kill(pid, signal);
  }
  ::kill(pid, SIGTERM);
  EXPECT_EQ(exit_status(pid), 143);
  EXPECT_EQ(slurp(dir.file("err")), "vortex: stopped by SIGTERM\n");
}

// A program started with its standard output closed writes what it would print there into
// /dev/null, not into the first file it opens: the run succeeds and its exports are whole.
TEST(StartedWithoutDescriptors, WritesItsLinesNowhereAndItsExportsWhole) {
  const struct {
    std::vector<std::string> args;  // "@" is the scratch directory
    std::vector<int> closed;
    const char* file;  // the export that must be whole
  } cases[] = {
      {{"--headless", "--gif", "@/run.gif"}, {1}, "run.gif"},
      {{"--trace", "--png-at", "1800", "@/late.png"}, {1}, "late.png"},
      {{"--trace", "--gif", "@/run.gif"}, {0, 1, 2}, "run.gif"},
  };
  ScratchDirectory reference("vortex_closed_reference");
  for (const auto& c : cases) {
    ScratchDirectory dir("vortex_closed");
    ChildSetup setup;
    ChildSetup whole;
    for (std::string arg : c.args) {
      setup.args.push_back(arg[0] == '@' ? dir.path().string() + arg.substr(1) : arg);
      whole.args.push_back(arg[0] == '@' ? reference.path().string() + arg.substr(1) : arg);
    }
    setup.out = dir.file("out");
    setup.err = dir.file("err");
    whole.out = reference.file("out");
    whole.err = reference.file("err");
    setup.closed_descriptors = c.closed;
    const std::string what = c.args[0] + " " + c.args[1];
    EXPECT_EQ(exit_status(spawn(whole)), 0) << what;
    EXPECT_EQ(exit_status(spawn(setup)), 0) << what;
    const std::string made = slurp(dir.path() / c.file);
    EXPECT_FALSE(made.empty()) << what;
    EXPECT_TRUE(made == slurp(reference.path() / c.file)) << what << ": the export is whole";
  }
}

// A run stuck in a call that never looks at the stop request (here, a stand-in for a library
// call that does not return) is ended by the watchdog within about a second of the signal, and
// at once by a second one: the stop's status and line, and what its unfinished exports made
// removed. The bounds tell the watchdog's grace (0.75 s) from at once and from never.
TEST(StopWatchdog, EndsARunStuckOutsideItsWaitsWithTheStopsStatusAndCleanUp) {
  for (const bool second_signal : {false, true}) {
    ScratchDirectory dir("vortex_watchdog");
    const fs::path frames = dir.path() / "made" / "frames";
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen(dir.file("err").c_str(), "w", stderr)) std::_Exit(127);
      vortex::app::install_stop_signals();
      vortex::exporting::OutputDirectory set;
      vortex::exporting::OutputFile member;
      std::string error;
      if (!set.open(frames.string(), &error) || !member.open_in(set, "tick-000000.png", &error)) {
        std::_Exit(126);
      }
      std::fputs("part of a picture", member.stream());
      std::fflush(member.stream());
      if (::write(ready[1], "r", 1) != 1) std::_Exit(125);
      for (;;) ::usleep(1000);  // stuck, never looking at the request
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not come to its stuck call";
    ::close(ready[0]);
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    if (second_signal) {
      // Apart, so that the two are not taken as one pending signal.
      std::this_thread::sleep_for(50ms);
      ::kill(pid, SIGTERM);
    }
    // The guard only keeps a hung child from hanging the suite.
    EXPECT_EQ(exit_status(pid, 10s), 143) << second_signal;
    const auto took = std::chrono::steady_clock::now() - signalled;
    if (second_signal) {
      EXPECT_LT(took, 600ms) << "a second signal ends the run at once";
    } else {
      EXPECT_GE(took, 600ms) << "the run had its grace";
      EXPECT_LT(took, 3s) << "within about a second";
    }
    EXPECT_EQ(slurp(dir.file("err")), "vortex: stopped by SIGTERM\n");
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.path()), {}),
              std::vector<fs::path>{dir.path() / "err"})
        << "the frame set's private directory and the directories made for it are gone";
  }
}

}  // namespace

// The reader of the standard output goes away after its first bytes (as `| head -1` does):
// the run ends as a stop does, with 141 (128 + SIGPIPE), and no export of it is left but the
// pictures taken before.
TEST(StopSignal, ABrokenPipeOnTheStandardOutputStopsTheRunAndLeavesNoExport) {
  const struct {
    std::vector<std::string> args;  // "@" is the exports directory
    std::vector<std::string> left;
  } cases[] = {
      {{"--trace", "--frames", "@/frames", "--gif", "@/run.gif"}, {}},
      {{"--trace", "--png-at", "5", "@/early.png", "--png-at", "1800", "@/late.png"},
       {"early.png"}},
      {{"--gif", "-", "--frames", "@/frames"}, {}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir("vortex_sigpipe");
    const fs::path exports = dir.path() / "exports";
    fs::create_directory(exports);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);  // the child keeps only the write end, as 1
    ChildSetup setup;
    for (std::string arg : c.args) {
      if (arg[0] == '@') arg = exports.string() + arg.substr(1);
      setup.args.push_back(arg);
    }
    setup.stdout_fd = ends[1];
    setup.err = dir.file("err");
    const pid_t pid = spawn(setup);
    ::close(ends[1]);
    char first[16];
    const bool read_some = ::read(ends[0], first, sizeof first) > 0;
    ::close(ends[0]);
    const int status = exit_status(pid);
    const std::string what = c.args[0] + " " + c.args[1];
    EXPECT_TRUE(read_some) << what << ": nothing came";
    EXPECT_EQ(status, 141) << what;
    EXPECT_EQ(slurp(dir.file("err")), "vortex: stopped by SIGPIPE\n") << what;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(exports)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, c.left) << what;
  }
}

// A virtual X display of its own for the window tests: Xvfb picks a free number.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(ends[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    ::close(ends[1]);
    char text[16] = {};
    std::size_t got = 0;
    for (ssize_t n; got + 1 < sizeof text && (n = ::read(ends[0], text + got, 1)) > 0;) {
      if (text[got] == '\n') break;
      ++got;
    }
    ::close(ends[0]);
    text[got] = '\0';
    if (got > 0) name_ = std::string(":") + text;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when the display did not start.
  const std::string& name() const { return name_; }

  // What xdotool prints for the arguments, on this display.
  std::string xdotool(const std::string& args) const {
    const std::string command = "DISPLAY=" + name_ + " xdotool " + args + " 2>/dev/null";
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
      ::pclose(pipe);
    }
    return out;
  }

  // The window whose title names the scene and the time (the run is under way and takes
  // keys), into *window; false while there is none.
  bool find_run_window(std::string* window) const {
    std::istringstream ids(xdotool("search --class vortex"));
    for (std::string id; std::getline(ids, id);) {
      if (xdotool("getwindowname " + id).find(':') != std::string::npos) {
        *window = id;
        return true;
      }
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

bool have_program(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The Pause key stops the demo's clock until another key; a stop signal must still end the
// run, within a tick, windowed or full screen.
TEST(StopSignal, EndsAWindowRunPausedByThePauseKey) {
  if (!vortex::app::testing::kWindowBuild) GTEST_SKIP() << "this build has no window";
  if (!have_program("Xvfb") || !have_program("xdotool")) {
    GTEST_SKIP() << "Xvfb or xdotool is missing (scripts/install-deps.sh test installs both)";
  }
  for (const bool fullscreen : {false, true}) {
    const char* how = fullscreen ? "full screen" : "in a window";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ScratchDirectory dir("vortex_signal_window");
    ChildSetup setup;
    if (fullscreen) setup.args = {"--fullscreen"};
    setup.env = display_env(display.name());
    setup.out = dir.file("out");
    setup.err = dir.file("err");
    const pid_t pid = spawn(setup);
    std::string window;
    ASSERT_TRUE(eventually([&] { return display.find_run_window(&window); }, 20s))
        << how << ": no window showing the run: " << slurp(dir.file("err"));
    display.xdotool("key --window " + window + " Pause");
    ASSERT_TRUE(eventually(
        [&] {
          return display.xdotool("getwindowname " + window).find("paused") != std::string::npos;
        },
        10s))
        << how << ": the title never said paused";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exit_status(pid, 10s), 143) << how;
    EXPECT_EQ(slurp(dir.file("err")), "vortex: stopped by SIGTERM\n") << how;
  }
}

// Started without its standard output and error, a window run says what it would say (the
// scale that fits, what F12 wrote) to /dev/null, not into its X connection, which took the
// lowest free descriptor: F12 writes its picture and a stop ends the run.
TEST(StartedWithoutDescriptors, AWindowRunTakesKeysAndStops) {
  if (!vortex::app::testing::kWindowBuild) GTEST_SKIP() << "this build has no window";
  if (!have_program("Xvfb") || !have_program("xdotool")) {
    GTEST_SKIP() << "Xvfb or xdotool is missing (scripts/install-deps.sh test installs both)";
  }
  for (const int closed : {STDERR_FILENO, STDOUT_FILENO}) {
    // A start that shows no window within the guard is tried once more, on a display of its
    // own: under a fully loaded suite one such start was seen in many. A run that hangs or
    // fails does so on both tries, and the failure says whether the program was still running.
    for (int attempt = 1;; ++attempt) {
      VirtualDisplay display;
      ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
      ScratchDirectory dir("vortex_closed_window");
      ChildSetup setup;
      setup.args = {"--scale", "64"};
      setup.env = display_env(display.name());
      setup.out = dir.file("out");
      setup.err = dir.file("err");
      setup.cwd = dir.path();
      setup.closed_descriptors = {closed};
      const pid_t pid = spawn(setup);
      std::string window;
      const bool shown = eventually([&] { return display.find_run_window(&window); }, 20s);
      if (!shown) {
        int raw = 0;
        const bool ended = ::waitpid(pid, &raw, WNOHANG) == pid;
        if (!ended) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &raw, 0);
        }
        if (attempt < 2) continue;
        FAIL() << closed << ": no window showing the run; the program "
               << (ended ? "had ended, status " + std::to_string(WEXITSTATUS(raw))
                         : std::string("was still running"));
      }
      display.xdotool("key --window " + window + " F12");
      const auto shot_written = [&] {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
          if (entry.path().filename().string().rfind("vortex-tick-", 0) == 0) return true;
        }
        return false;
      };
      EXPECT_TRUE(eventually(shot_written, 10s)) << closed << ": F12 wrote no picture";
      ::kill(pid, SIGTERM);
      EXPECT_EQ(exit_status(pid, 10s), 143) << closed;
      break;
    }
  }
}

// A run stuck where it cannot look at a stop (Xlib reading an endless authority file while it
// opens the display) still ends within a second of SIGTERM, with the stop's status and line.
TEST(StopWatchdog, EndsAWindowRunStuckOpeningTheDisplay) {
  if (!vortex::app::testing::kWindowBuild) GTEST_SKIP() << "this build has no window";
  if (!have_program("Xvfb")) GTEST_SKIP() << "Xvfb is missing";
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  ScratchDirectory dir("vortex_stuck_window");
  ChildSetup setup;
  setup.env = display_env(display.name());
  setup.env.push_back("XAUTHORITY=/dev/zero");
  setup.out = dir.file("out");
  setup.err = dir.file("err");
  const pid_t pid = spawn(setup);
  ASSERT_TRUE(eventually_while_running(
      pid, [&] { return catches(pid, SIGTERM); }, 10s));
  std::this_thread::sleep_for(200ms);  // into the display's opening, where it stays
  const auto signalled = std::chrono::steady_clock::now();
  ::kill(pid, SIGTERM);
  // The guard only keeps a hung child from hanging the suite.
  EXPECT_EQ(exit_status(pid, 10s), 143);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s) << "within about a second";
  EXPECT_EQ(slurp(dir.file("err")), "vortex: stopped by SIGTERM\n");
}
