// A request from outside the run to stop it, as a signal makes: the signal handler only notes
// it, and the next pass of a wait loop unwinds the run with StopRequested, so that the display
// is restored and unfinished exports are removed on the way out.
#pragma once

namespace vortex::services {

// Thrown from a wait loop once a stop has been requested.
struct StopRequested {
  int signal;
};

// Notes the request (the first one counts). Safe to call from a signal handler.
void request_stop(int signal) noexcept;
// The signal of the pending request, or 0.
int stop_request() noexcept;
// Forgets the request (for tests and for a new run in the same process).
void clear_stop_request() noexcept;

// The check in every pass of every wait loop: throws StopRequested when a stop is pending.
inline void throw_if_stop_requested() {
  if (const int signal = stop_request()) throw StopRequested{signal};
}

}  // namespace vortex::services
