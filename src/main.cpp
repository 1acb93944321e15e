// vortex: parses the command line, then plays the demo in a window or runs it headless.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/help_text.h"
#include "app/options.h"
#include "app/run.h"
#include "app/stop_signals.h"
#include "platform/headless_host.h"

namespace {

// The width of the terminal on standard output; 0 when it is none or does not say.
int terminal_columns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// A descriptor 0, 1 or 2 the program was started without is opened on /dev/null: otherwise the
// next file or connection opened would take its number, and what is meant for the standard
// output or error would go into it (the X connection, an export).
void open_missing_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) std::_Exit(1);  // nothing to say it on
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

int run_program(int argc, char** argv) {
  using namespace vortex;
  const app::ParseResult parsed = app::parse_options(
      argc, argv,
      {.screensaver_window = std::getenv("XSCREENSAVER_WINDOW"),
       .help_columns = app::help_columns(::isatty(STDOUT_FILENO) == 1, terminal_columns())});
  if (parsed.exit_status) {
    (*parsed.exit_status == 0 ? std::cout : std::cerr) << parsed.message;
    if (!parsed.message.empty() && parsed.message.back() != '\n') {
      (*parsed.exit_status == 0 ? std::cout : std::cerr) << '\n';
    }
    return *parsed.exit_status;
  }
  const app::Options& options = parsed.options;
  if (options.virtual_clock()) {
    auto host = std::make_unique<platform::HeadlessHost>();
    return app::run_headless(options, *host, std::cout, std::cerr);
  }
#ifdef VORTEX_HAVE_WINDOW
  return app::run_in_window(options, std::cout, std::cerr);
#else
  std::cerr << "vortex: this build has no window; run it with --headless, --video FILE, --gif FILE "
               "or --frames DIR\n";
  return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  open_missing_standard_descriptors();
  vortex::app::install_stop_signals();
  const int status = run_program(argc, argv);
  vortex::app::stand_down_watchdog();
  return vortex::app::checked_output_status(status, std::cout, std::cerr);
}
