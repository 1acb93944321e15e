// The frames of a run on the virtual clock: the distinct pictures the display shows, each with
// the tick from which it shows.
//
// Timing: the run tells its exports each tick t the counter reaches, with the screen drawn
// while the counter stood at t - 1. That picture is what the display shows from tick
// t - 1 to tick t, so a frame first seen at t starts at tick t - 1; the first
// frame starts at tick 0, the start of the run. The end of the run closes the last frame.
// What is drawn after the last tick (before the program ends) is never on display.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "gfx/screen.h"

namespace vortex::exporting {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

inline constexpr Rect kWholeScreen{0, 0, gfx::kScreenWidth, gfx::kScreenHeight};

using Pixels = std::array<std::uint8_t, gfx::kPixelCount>;
using gfx::PaletteEntries;

// What a frame shows: the pixels and the palette entries they are seen through.
struct Frame {
  Pixels pixels{};
  PaletteEntries palette{};
};

// The smallest rectangle holding every pixel that differs between the two; none when the
// pixels are the same.
std::optional<Rect> changed_rect(const Pixels& previous, const Pixels& current);

// The part of the picture that must be drawn again to turn previous into current: the
// changed rectangle, or the whole screen when any palette entry differs (every pixel may
// show another colour). None when both show the same.
std::optional<Rect> frame_change(const Frame& previous, const gfx::Screen& current);

inline bool frame_differs(const Frame& previous, const gfx::Screen& current) {
  return frame_change(previous, current).has_value();
}

struct FrameStart {
  std::uint64_t tick = 0;        // the frame shows from this tick on
  Rect rect;                     // what differs from the frame before: all of the first frame
  bool palette_changed = false;  // its palette differs from the frame before; true for the first
};

// A frame with the ticks it shows for: from start to end.
struct ShownFrame {
  const Frame* frame = nullptr;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Turns the ticks of a run into frames, keeping the last two frames and nothing else: the one
// owner of the rules that open and close a frame, which every export of frames asks.
class FrameRecorder {
 public:
  // The screen seen as the counter reaches t. Returns the start of a new frame when it
  // differs from the last frame (current() then holds it and previous() the frame before),
  // nothing when it does not. Ticks not after the last one seen are ignored.
  std::optional<FrameStart> observe(std::uint64_t t, const gfx::Screen& screen);
  // After an observe that started a frame: the frame it closed (previous(), from its start
  // to the new frame's); none when the new frame is the first.
  std::optional<ShownFrame> closed() const;
  // The run ended with the counter at end_tick on screen: the last frame, shown until the
  // end (or the last tick seen, if later). A run that showed no tick shows screen, from 0.
  ShownFrame finish(std::uint64_t end_tick, const gfx::Screen& screen);

  bool empty() const { return frames_ == 0; }
  const Frame& current() const { return buffers_[current_]; }
  const Frame& previous() const { return buffers_[1 - current_]; }
  std::uint64_t current_start() const { return current_start_; }
  std::uint64_t last_tick_seen() const { return last_tick_; }
  std::uint64_t frame_count() const { return frames_; }

 private:
  std::array<Frame, 2> buffers_{};
  int current_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t current_start_ = 0;
  std::uint64_t previous_start_ = 0;
  std::uint64_t last_tick_ = 0;
};

}  // namespace vortex::exporting
