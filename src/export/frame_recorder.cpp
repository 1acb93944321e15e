/*
 * Compares each screen with the last one kept and starts a frame when pixels or palette differ.
 * Pictures are copied into two buffers that swap roles at each new frame, so the caller may go on
 * drawing into its screen. closed describes the pair as the last new frame left it, so it has to
 * be asked before another frame starts.
 */
#include "export/frame_recorder.h"

#include <algorithm>
#include <cstring>

namespace vortex::exporting {
namespace {

constexpr int kWidth = gfx::kScreenWidth;
constexpr int kHeight = gfx::kScreenHeight;

bool rows_equal(const Pixels& a, const Pixels& b, int y) {
  const std::size_t offset = static_cast<std::size_t>(y) * kWidth;
  return std::memcmp(a.data() + offset, b.data() + offset, kWidth) == 0;
}

}  // namespace

std::optional<Rect> changed_rect(const Pixels& previous, const Pixels& current) {
  int top = 0;
  while (top < kHeight && rows_equal(previous, current, top)) ++top;
  if (top == kHeight) return std::nullopt;
  // The scan from below needs no bound: row top is known to differ, so it stops there at the
  // latest.
  int bottom = kHeight - 1;
  while (rows_equal(previous, current, bottom)) --bottom;

  int left = kWidth;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* a = previous.data() + static_cast<std::size_t>(y) * kWidth;
    const std::uint8_t* b = current.data() + static_cast<std::size_t>(y) * kWidth;
    // Only columns outside the box found so far are searched: with left at 10, columns 0 to 9. The
    // box can therefore only widen from row to row.
    for (int x = 0; x < left; ++x) {
      if (a[x] != b[x]) {
        left = x;
        break;
      }
    }
    for (int x = kWidth - 1; x > right; --x) {
      if (a[x] != b[x]) {
        right = x;
        break;
      }
    }
  }
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

std::optional<Rect> frame_change(const Frame& previous, const gfx::Screen& current) {
  if (previous.palette != current.palette.entries) return kWholeScreen;
  return changed_rect(previous.pixels, current.pixels);
}

std::optional<FrameStart> FrameRecorder::observe(std::uint64_t t, const gfx::Screen& screen) {
  FrameStart start;
  if (frames_ == 0) {
    start = {0, kWholeScreen, true};
  } else {
    if (t <= last_tick_) return std::nullopt;
    // The tick counts as seen even when the picture is unchanged, so finish can't end the last
    // frame before it.
    last_tick_ = t;
    const std::optional<Rect> rect = frame_change(current(), screen);
    if (!rect) return std::nullopt;
    // Only a first tick of 0 could make t - 1 fall on the start of the frame before.
    start = {std::max(t - 1, current_start_ + 1), *rect,
             current().palette != screen.palette.entries};
    // The swap comes after the comparison and before the copy: the new picture overwrites the
    // older buffer, and the last frame stays as previous().
    current_ = 1 - current_;
  }
  last_tick_ = t;
  previous_start_ = current_start_;
  Frame& frame = buffers_[current_];
  frame.pixels = screen.pixels;
  frame.palette = screen.palette.entries;
  current_start_ = start.tick;
  ++frames_;
  return start;
}

std::optional<ShownFrame> FrameRecorder::closed() const {
  if (frames_ < 2) return std::nullopt;
  return ShownFrame{&previous(), previous_start_, current_start_};
}

ShownFrame FrameRecorder::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (empty()) observe(end_tick, screen);
  return {&current(), current_start_, std::max(end_tick, last_tick_)};
}

}  // namespace vortex::exporting
