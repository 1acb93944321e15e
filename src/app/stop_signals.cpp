#include "app/stop_signals.h"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "export/output_file.h"
#include "services/stop_request.h"

namespace vortex::app {
namespace {

// How long a stop may take before the watchdog ends the process: the rest of the second it
// is promised in, once the process is woken.
constexpr long kGraceNanoseconds = 750'000'000;

sem_t g_wake;  // posted by the handler, once for each stop signal, and by the stand-down
std::thread* g_watchdog = nullptr;
std::atomic<bool> g_watching{false};
std::atomic<bool> g_reported{false};
std::atomic<bool> g_stood_down{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int signal) {
  const int saved = errno;
  services::request_stop(signal);
  ::sem_post(&g_wake);
  errno = saved;
}

extern "C" void on_broken_pipe(int signal) {
  services::request_stop(signal);
}

void wait_for_wake() {
  while (::sem_wait(&g_wake) != 0 && errno == EINTR) {
  }
}

// Until a second stop or the end of the grace period.
void wait_for_second_stop() {
  timespec until{};
  ::clock_gettime(CLOCK_REALTIME, &until);
  until.tv_nsec += kGraceNanoseconds;
  until.tv_sec += until.tv_nsec / 1'000'000'000;
  until.tv_nsec %= 1'000'000'000;
  for (;;) {
    if (::sem_timedwait(&g_wake, &until) == 0 || errno != EINTR) return;
  }
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

const char* signal_name(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation != nullptr ? abbreviation : "a signal";
}

// Waits for a stop, then for the run to honour it; ends the process if it has not. Returns
// once the program ends by itself.
void watch() {
  wait_for_wake();
  if (g_stood_down.load()) return;
  wait_for_second_stop();
  if (g_stood_down.load()) return;
  const int signal = services::stop_request();
  exporting::remove_unfinished_outputs();
  if (claim_stop_line()) {
    write_all(STDERR_FILENO, std::string("vortex: stopped by SIG") + signal_name(signal) + "\n");
  } else {
    // The run is printing it: a moment to finish the line.
    ::usleep(100'000);
  }
  ::_exit(128 + signal);
}

// Leaves a signal ignored that the process was started with ignored: the shell's way of
// keeping Ctrl+C and Ctrl+\ from a background job, and nohup's of keeping the hangup away.
bool inherited_ignored(int signal) {
  if (signal != SIGINT && signal != SIGQUIT && signal != SIGHUP) return false;
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void install_stop_signals() {
  ::sem_init(&g_wake, 0, 0);
  // The watchdog takes no signal itself, so that a stop interrupts the main thread's
  // blocking calls.
  sigset_t stops, previous;
  sigemptyset(&stops);
  for (const int signal : kStopSignals) sigaddset(&stops, signal);
  sigaddset(&stops, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &stops, &previous);
  try {
    g_watchdog = new std::thread(watch);
    g_watching.store(true);
  } catch (const std::system_error&) {
    // No thread can start (a limit on the user's processes): the run still honours every
    // stop at its next wait, only a call stuck in a library is not cut short.
    g_watchdog = nullptr;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // an interrupted call fails with EINTR, and the run looks at the request
  for (const int signal : kStopSignals) {
    if (!inherited_ignored(signal)) ::sigaction(signal, &action, nullptr);
  }
  action.sa_handler = on_broken_pipe;  // the write that met it fails with EPIPE
  ::sigaction(SIGPIPE, &action, nullptr);
  // A write past the limit then fails with EFBIG: a write failure like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool claim_stop_line() noexcept {
  // Without a watchdog (a run inside the tests) every stop is the run's to tell.
  return !g_watching.load() || !g_reported.exchange(true);
}

void stand_down_watchdog() noexcept {
  g_stood_down.store(true);
  if (g_watchdog == nullptr) return;
  ::sem_post(&g_wake);
  g_watchdog->join();
  delete g_watchdog;
  g_watchdog = nullptr;
}

}  // namespace vortex::app
