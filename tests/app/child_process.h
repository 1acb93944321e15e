// The built program run as a child process: its arguments, environment, working directory
// and user chosen by the test, its output captured in files, its end awaited with a guard.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_directory.h"

namespace vortex::app::testing {

// Whether the program has its window (a build with -DVORTEX_WINDOW=OFF has none).
#ifdef VORTEX_HAVE_WINDOW
inline constexpr bool kWindowBuild = true;
#else
inline constexpr bool kWindowBuild = false;
#endif

struct ChildSetup {
  std::vector<std::string> args;
  std::vector<std::string> env;  // "NAME=value" sets, "NAME" unsets
  std::filesystem::path out;     // stdout and stderr go to these files
  std::filesystem::path err;
  std::filesystem::path cwd;  // empty: the test's own
  bool as_nobody = false;     // when run by root, drop to user and group 65534 first
  uid_t as_user = 0;          // when run by root, drop to this user and group (as_nobody's 65534)
  std::optional<rlim_t> process_limit;  // RLIMIT_NPROC: the user's processes and threads
  int stdout_fd = -1;                   // when set, the standard output is this descriptor, not out
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE, with SIGXFSZ at its default
  std::vector<int> ignored_signals;       // started with these ignored, as a shell can
  std::vector<int> closed_descriptors;    // started without these (0, 1, 2)
  std::string program;                    // empty: the built program
};

// The modules built with the program: the video's, and the window's where there is one.
inline std::vector<std::filesystem::path> built_modules() {
  std::vector<std::filesystem::path> modules{VORTEX_VIDEO_MODULE};
#ifdef VORTEX_WINDOW_MODULE
  modules.emplace_back(VORTEX_WINDOW_MODULE);
#endif
  return modules;
}

// A copy of the program laid out as an install puts it, under root: root/bin/vortex and its
// modules where that program looks for them. Every directory and file made is open to all for
// reading only. Returns the program's path.
inline std::filesystem::path install_copy(const std::filesystem::path& root) {
  const std::filesystem::path bin = root / "bin";
  const std::filesystem::path modules = bin / VORTEX_MODULE_DIR;
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(modules);
  for (std::filesystem::path p = modules;; p = p.parent_path()) {
    ::chmod(p.c_str(), 0755);
    if (p == root || p == p.parent_path()) break;
  }
  const std::filesystem::path program = bin / "vortex";
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(VORTEX_BINARY, program, overwrite);
  ::chmod(program.c_str(), 0755);
  for (const std::filesystem::path& built : built_modules()) {
    const std::filesystem::path module = modules / built.filename();
    std::filesystem::copy_file(built, module, overwrite);
    ::chmod(module.c_str(), 0644);
  }
  return program;
}

// The program as another user can run it. The build tree may lie in a directory only its owner
// can enter (a home directory, a mktemp -d), so the first call copies the program and its
// modules into a directory of their own that everyone can reach; the copy goes when the test
// program ends.
inline const std::string& binary_for_others() {
  struct Copy {
    Copy() {
      std::string pattern = (scratch_base() / "vortex_binary_XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) return;
      dir = pattern;
      std::error_code failed;
      std::filesystem::permissions(dir, std::filesystem::perms(0755), failed);
      try {
        path = install_copy(dir).string();
      } catch (const std::filesystem::filesystem_error&) {
      }
    }
    ~Copy() {
      std::error_code ignored;
      if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
    std::string path = VORTEX_BINARY;
  };
  static const Copy copy;
  return copy.path;
}

// The environment of a child whose sanitized build (ASAN_OPTIONS set) cannot check its leaks
// at the end: the check needs /proc and a thread of its own. Empty in any other build.
inline std::vector<std::string> without_leak_check() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  if (asan == nullptr) return {};
  return {std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0"};
}

// The environment of a child that opens a window on the X display named. In a sanitized build
// (ASAN_OPTIONS set) its leak check looks past what the system's D-Bus and Mesa libraries keep
// once SDL has opened the display; their stacks need the slow unwinder to be told apart.
inline std::vector<std::string> display_env(const std::string& display) {
  std::vector<std::string> env{"DISPLAY=" + display, "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    env.push_back(std::string("ASAN_OPTIONS=") + asan + ":fast_unwind_on_malloc=0");
    // Quoted: the checkout's path may hold a space, which would end the value.
    env.push_back(std::string("LSAN_OPTIONS=suppressions='") + VORTEX_SOURCE_DIR +
                  "/tests/platform/display_leaks.supp':print_suppressions=0");
  }
  return env;
}

inline pid_t spawn(const ChildSetup& setup) {
  const uid_t user = setup.as_nobody ? 65534 : setup.as_user;
  const bool drops_to_nobody = user != 0 && ::geteuid() == 0;
  const std::string binary = !setup.program.empty() ? setup.program
                             : drops_to_nobody      ? binary_for_others()
                                                    : std::string(VORTEX_BINARY);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const std::string& e : setup.env) {
    if (e.find('=') == std::string::npos) {
      ::unsetenv(e.c_str());
    } else {
      ::putenv(const_cast<char*>(e.c_str()));
    }
  }
  if ((setup.stdout_fd >= 0 ? ::dup2(setup.stdout_fd, 1) < 0
                            : !std::freopen(setup.out.c_str(), "w", stdout)) ||
      !std::freopen(setup.err.c_str(), "w", stderr)) {
    std::_Exit(127);
  }
  if (setup.file_size_limit) {
    const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(127);
    ::signal(SIGXFSZ, SIG_DFL);
  }
  if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) std::_Exit(127);
  // The stop signals as a terminal gives them, whatever the test itself was started with (a
  // background job of a script ignores SIGINT and SIGQUIT), then those the test ignores.
  for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE}) {
    ::signal(signal, SIG_DFL);
  }
  for (const int signal : setup.ignored_signals) ::signal(signal, SIG_IGN);
  for (const int fd : setup.closed_descriptors) ::close(fd);
  if (setup.process_limit) {
    const rlimit limit{*setup.process_limit, *setup.process_limit};
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) std::_Exit(127);
  }
  if (drops_to_nobody &&
      (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
    std::_Exit(127);
  }
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : setup.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(binary.c_str(), argv.data());
  std::_Exit(127);
}

// Polls until the condition holds or the guard time has passed; false in the second case.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds guard) {
  const auto until = std::chrono::steady_clock::now() + guard;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Whether the child has ended, crashed or not; it stays to be reaped by exit_status.
inline bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Polls until the condition holds, the child pid ends or the guard time has passed; true only
// in the first case. A child that crashes ends the wait at once, however long the guard.
template <typename Condition>
bool eventually_while_running(pid_t pid, Condition condition, std::chrono::milliseconds guard) {
  bool met = false;
  eventually([&] { return (met = condition()) || has_ended(pid); }, guard);
  return met;
}

// The exit status, or -1 if the program ended by a signal or did not end by itself within
// the guard time (it is then killed).
// The guard only keeps a hung child from hanging the suite: a sanitized build on a loaded
// machine may take minutes over a whole run with every export.
inline int exit_status(pid_t pid, std::chrono::milliseconds guard = std::chrono::minutes(5)) {
  int raw = 0;
  if (!eventually([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; }, guard)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
    return -1;
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace vortex::app::testing
