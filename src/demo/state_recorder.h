// The states a window's run seeks from, recorded only once they are wanted: the table starts
// with the run's start, so that the run shows its first picture at once, and the first seek
// that needs a later state begins one unseen whole run on a thread of its own, whose states
// join the table as they come. A viewer who only watches never pays for that run.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "demo/checkpoint.h"

namespace vortex::demo {

class StateRecorder {
 public:
  StateRecorder();
  // Ends the recording where it stands (at its next saved state) and waits for its thread.
  ~StateRecorder();
  StateRecorder(const StateRecorder&) = delete;
  StateRecorder& operator=(const StateRecorder&) = delete;

  // The table the run seeks in. Only the run's thread reads it, and only update changes it.
  const CheckpointTable& table() const { return table_; }
  // Before a seek, on the run's thread: begins the recording the first time, then adds to the
  // table every state recorded since the last call (and, once the recording has ended, its
  // end). Where no thread can start, nothing is recorded and seeks go on from the run's start.
  void update();
  // Whether update has begun the recording.
  bool recording() const { return started_; }

 private:
  void record();

  CheckpointTable table_;
  bool started_ = false;
  std::mutex mutex_;
  // Recorded and not yet in the table, each let go as it joins it; guarded by mutex_.
  std::deque<Checkpoint> arrived_;
  std::optional<Timeline> ended_;  // guarded by mutex_
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

}  // namespace vortex::demo
