#include "demo/state_recorder.h"

#include <new>
#include <system_error>

#include "services/stop_request.h"

namespace vortex::demo {

namespace {

// Thrown from the recording's hook to end it when the recorder goes.
struct Cancelled {};

}  // namespace

StateRecorder::StateRecorder() : table_(CheckpointTable::starting()) {}

StateRecorder::~StateRecorder() {
  cancelled_.store(true);
  if (thread_.joinable()) thread_.join();
}

void StateRecorder::update() {
  if (!started_) {
    started_ = true;
    try {
      thread_ = std::thread([this] { record(); });
    } catch (const std::system_error&) {
      return;
    }
  }
  // One state at a time, so that a state is never held twice for long.
  for (;;) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (arrived_.empty()) {
      if (ended_ && !table_.complete()) table_.finish(ended_->end, ended_->waits);
      return;
    }
    table_.add(arrived_.front());
    arrived_.pop_front();
  }
}

void StateRecorder::record() {
  try {
    const Timeline ran = CheckpointTable::record_each([this](const Checkpoint& c) {
      if (cancelled_.load()) throw Cancelled{};
      const std::lock_guard<std::mutex> lock(mutex_);
      arrived_.push_back(c);
    });
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = ran;
  } catch (const Cancelled&) {
  } catch (const services::StopRequested&) {
    // The run stops at its own next wait; the states so far stay usable.
  } catch (const std::bad_alloc&) {
    // The seeks go on from the states recorded so far.
  }
}

}  // namespace vortex::demo
