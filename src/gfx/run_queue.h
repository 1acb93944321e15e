// The pending-run queue of flood_fill: a fixed-capacity first-in, first-out ring over
// storage the caller owns, so a fill allocates nothing (internal to gfx).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/runtime_error.h"
#include "gfx/screen.h"

namespace vortex::gfx {

// A run of one row still to be spread from: columns left .. left + length − 1, towards the
// row above (direction −1) or below (+1).
struct RunEntry {
  std::int16_t row;
  std::int16_t left;
  std::int16_t length;
  std::int8_t direction;
  friend bool operator==(const RunEntry&, const RunEntry&) = default;
};

// Entries held by the queue of flood_fill (8 bytes each, 128 KiB per thread). The scenes'
// fills (the eyes, and the tub interior of about 120 by 60 pixels, the largest) never hold
// more than 2 at once; whole-screen fills among random border pixels peak near 400, and a
// screen whose every other row is border but for every other column near 480. The bound
// leaves a wide margin for contrived mazes; a fill that passes it ends with error 7.
inline constexpr std::size_t kRunQueueCapacity = 16384;

class RunQueue {
 public:
  explicit RunQueue(std::span<RunEntry> storage) : storage_(storage) {}

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return storage_.size(); }
  // The most entries held at once since construction.
  std::size_t peak_size() const { return peak_; }

  // A full queue cannot take another entry: run-time error 7, the queue left as it was.
  void push(const RunEntry& entry) {
    if (size_ == storage_.size()) throw RuntimeError(kOutOfMemory);
    storage_[(head_ + size_) % storage_.size()] = entry;
    ++size_;
    if (size_ > peak_) peak_ = size_;
  }

  // The oldest entry; the queue must not be empty.
  RunEntry pop() {
    const RunEntry entry = storage_[head_];
    head_ = (head_ + 1) % storage_.size();
    --size_;
    return entry;
  }

 private:
  std::span<RunEntry> storage_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  std::size_t peak_ = 0;
};

// flood_fill with the caller's queue (flood_fill itself uses one of kRunQueueCapacity).
void flood_fill_with_queue(Screen& screen, float x, float y, int paint, int border,
                           RunQueue& queue);

}  // namespace vortex::gfx
