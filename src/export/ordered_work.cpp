/*
 * Each job lives in an Entry that given_ owns in submission order, while waiting_ only points to
 * it until a worker picks it up. Workers run jobs outside the mutex and may finish in any order;
 * take_oldest waits for the front of given_, which restores the order. Errors travel in the Entry
 * and surface there.
 */
#include "export/ordered_work.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>
#include <system_error>

namespace vortex::exporting {

unsigned available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

OrderedWork::OrderedWork(unsigned workers) {
  // Threads inherit the signal mask: the stop signals stay with the thread that runs the demo.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  // A thread the system will not start (a limit on the user's processes) costs only speed:
  // the work goes to those that did start, or to the caller's thread.
  for (unsigned w = 0; w < workers; ++w) {
    try {
      threads_.emplace_back([this, w] { work(w); });
    } catch (const std::system_error&) {
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

OrderedWork::~OrderedWork() {
  stop();
}

void OrderedWork::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Only the pointers go; given_ still owns the entries that running jobs use until the joins
    // below.
    waiting_.clear();
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void OrderedWork::submit(Job job) {
  auto entry = std::make_unique<Entry>();
  entry->job = std::move(job);
  if (threads_.empty()) {
    try {
      entry->job(0);
    } catch (...) {
      entry->error = std::current_exception();
    }
    entry->done = true;
    std::lock_guard lock(mutex_);
    given_.push_back(std::move(entry));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // The pointer is taken before the move below empties entry.
    waiting_.push_back(entry.get());
    given_.push_back(std::move(entry));
  }
  queued_.notify_one();
}

std::size_t OrderedWork::outstanding() const {
  std::lock_guard lock(mutex_);
  return given_.size();
}

bool OrderedWork::oldest_done() const {
  std::lock_guard lock(mutex_);
  return !given_.empty() && given_.front()->done;
}

void OrderedWork::take_oldest() {
  std::unique_ptr<Entry> entry;
  {
    std::unique_lock lock(mutex_);
    if (given_.empty()) return;
    // If the second job ends first, this wakes, finds the front not done and sleeps again.
    finished_.wait(lock, [this] { return given_.front()->done; });
    entry = std::move(given_.front());
    given_.pop_front();
  }
  // The entry has already left the queue, so a failed job does not block the next one.
  if (entry->error) std::rethrow_exception(entry->error);
}

void OrderedWork::work(unsigned worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Entry* entry = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    try {
      entry->job(worker);
    } catch (...) {
      entry->error = std::current_exception();
    }
    lock.lock();
    // Set under the lock, so a waiter cannot miss it between its check and its sleep. Once the
    // lock is released, the taker may destroy the entry.
    entry->done = true;
    finished_.notify_all();
  }
}

}  // namespace vortex::exporting
