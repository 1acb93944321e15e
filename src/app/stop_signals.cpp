#include "app/stop_signals.h"

#include <csignal>

#include "services/stop_request.h"

namespace vortex::app {
namespace {

extern "C" void on_stop_signal(int signal) {
  services::request_stop(signal);
}

}  // namespace

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the next one takes the default action
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  action.sa_flags = 0;  // the write that met it fails with EPIPE
  sigaction(SIGPIPE, &action, nullptr);
  // A write past the limit then fails with EFBIG: a write failure like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vortex::app
