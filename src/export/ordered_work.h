// Jobs run on worker threads whose results are taken back in the order the jobs were given,
// so that what is made of them does not depend on how many threads there are.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vortex::exporting {

// The processor cores this process may run on (its affinity mask), at least 1.
unsigned available_cores();

class OrderedWork {
 public:
  // A job, told the number of the worker running it (0 to workers() - 1, or 0 when run on
  // the caller's thread).
  using Job = std::function<void(unsigned worker)>;

  // Up to workers threads, as many as the system will start; with none, each job runs at once
  // in submit. The threads block every signal, which the thread that submits handles.
  explicit OrderedWork(unsigned workers);
  // Jobs not yet started are dropped; those running are finished.
  ~OrderedWork();
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

  void submit(Job job);
  // Jobs given and not yet taken back.
  std::size_t outstanding() const;
  bool oldest_done() const;
  // Waits for the oldest outstanding job and takes it back; rethrows what it threw.
  void take_oldest();

 private:
  struct Entry {
    Job job;
    bool done = false;
    std::exception_ptr error;
  };
  void work(unsigned worker);
  void stop();

  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::unique_ptr<Entry>> given_;  // in the order given, until taken back
  std::deque<Entry*> waiting_;                // not yet started
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vortex::exporting
