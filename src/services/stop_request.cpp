#include "services/stop_request.h"

#include <atomic>

namespace vortex::services {
namespace {

// Written by a signal handler, so it must be a lock-free atomic.
std::atomic<int> pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void request_stop(int signal) noexcept {
  int none = 0;
  pending_signal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

int stop_request() noexcept {
  return pending_signal.load(std::memory_order_relaxed);
}

void clear_stop_request() noexcept {
  pending_signal.store(0, std::memory_order_relaxed);
}

}  // namespace vortex::services
