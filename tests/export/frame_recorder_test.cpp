/*
 * Checks how changes between screens are found and turned into timed frames. Plain comparisons
 * come first: the bounding box of changed pixels, then palette entries against the other palette
 * state. The recorder tests then feed screens to observe in rising tick order; a result means that
 * a new frame has started, after which closed gives the frame it replaced. finish ends the frame
 * still open, so it comes after the last observe.
 */
#include "export/frame_recorder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "scripted_run.h"

namespace vortex::exporting {
namespace {

using testing::opening_like_run;
using testing::put_pixel;

// Takes the pixels and palette entries alone; cursor, text colour and palette register state have
// no place in a Frame.
Frame frame_of(const gfx::Screen& screen) {
  Frame frame;
  frame.pixels = screen.pixels;
  frame.palette = screen.palette.entries;
  return frame;
}

TEST(ChangedRect, IsTheBoundingBoxOfTheChangedPixels) {
  using Points = std::vector<std::pair<int, int>>;
  // A rect is x, y, width, height with both edges counted: columns 5 to 300 give width 296, rows 3
  // to 190 give height 188.
  const struct {
    const char* what;
    Points points;
    Rect rect;
  } cases[] = {
      {"top-left pixel", {{0, 0}}, {0, 0, 1, 1}},
      {"bottom-right pixel", {{319, 199}}, {319, 199, 1, 1}},
      {"two pixels", {{100, 50}, {102, 51}}, {100, 50, 3, 2}},
      {"left edge below the right edge", {{5, 10}, {300, 3}, {150, 190}}, {5, 3, 296, 188}},
      {"one whole row", {{0, 7}, {319, 7}}, {0, 7, 320, 1}},
      {"opposite corners", {{0, 0}, {319, 199}}, {0, 0, 320, 200}},
  };
  for (const auto& c : cases) {
    Pixels before{};
    before.fill(3);
    Pixels after = before;
    for (const auto& [x, y] : c.points) after[static_cast<std::size_t>(y) * 320 + x] = 9;
    EXPECT_EQ(changed_rect(before, after), c.rect) << c.what;
    // The box depends on which pixels differ, not on which picture is the newer.
    EXPECT_EQ(changed_rect(after, before), c.rect) << c.what << ", reversed";
  }
}

TEST(ChangedRect, IsNoneForTheSamePixels) {
  Pixels pixels{};
  pixels[1234] = 77;
  EXPECT_EQ(changed_rect(pixels, pixels), std::nullopt);
}

TEST(FrameChange, APaletteChangeRedrawsTheWholeScreen) {
  gfx::Screen screen;
  put_pixel(screen, 10, 10, 5);
  const Frame before = frame_of(screen);
  EXPECT_FALSE(frame_differs(before, screen));

  screen.palette.entries[200] = {1, 2, 3};  // an entry no pixel uses
  EXPECT_EQ(frame_change(before, screen), kWholeScreen);
  // The pixel alone would give a 1x1 box at (20, 20), but the palette still differs from before,
  // and that outweighs it.
  put_pixel(screen, 20, 20, 6);
  EXPECT_EQ(frame_change(before, screen), kWholeScreen);
}

TEST(FrameChange, PaletteRegisterStateIsNotPartOfThePicture) {
  gfx::Screen screen;
  const Frame before = frame_of(screen);
  screen.palette.write_index = 17;
  screen.palette.component_step = 2;
  screen.palette.held = {40, 41, 0};  // written but not yet taken by an entry
  screen.text_colour = 99;
  screen.cursor_row = 9;
  EXPECT_FALSE(frame_differs(before, screen));
}

TEST(FrameRecorder, AFrameFirstSeenAtTickTShowsFromTMinusOne) {
  gfx::Screen screen;
  FrameRecorder recorder;
  const auto first = recorder.observe(1, screen);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tick, 0u);
  EXPECT_EQ(first->rect, kWholeScreen);
  EXPECT_TRUE(first->palette_changed);

  EXPECT_FALSE(recorder.observe(2, screen));
  EXPECT_FALSE(recorder.observe(3, screen));

  put_pixel(screen, 4, 5, 6);
  // Tick 4 was not observed, yet the frame starts there: the start is this call's tick less one,
  // not the last tick seen, 3.
  const auto second = recorder.observe(5, screen);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->tick, 4u);
  EXPECT_EQ(second->rect, (Rect{4, 5, 1, 1}));
  EXPECT_FALSE(second->palette_changed);
  EXPECT_EQ(recorder.current().pixels, screen.pixels);
  EXPECT_EQ(recorder.previous().pixels[5 * 320 + 4], 0);
  EXPECT_EQ(recorder.current_start(), 4u);
  EXPECT_EQ(recorder.frame_count(), 2u);

  put_pixel(screen, 4, 5, 7);
  // The pixel has changed, so it is the tick alone that makes observe refuse; a tick must be later
  // than the last one seen.
  EXPECT_FALSE(recorder.observe(5, screen)) << "a tick seen before";
  EXPECT_FALSE(recorder.observe(4, screen)) << "a tick seen before";
  EXPECT_EQ(recorder.last_tick_seen(), 5u);

  screen.palette.entries[6] = {1, 1, 1};
  const auto third = recorder.observe(6, screen);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->tick, 5u);
  EXPECT_EQ(third->rect, kWholeScreen);
  EXPECT_TRUE(third->palette_changed);
}

TEST(FrameRecorder, TheFirstFrameStartsTheRunWhateverTheFirstTickSeen) {
  gfx::Screen screen;
  FrameRecorder recorder;
  EXPECT_EQ(recorder.observe(7, screen)->tick, 0u);

  FrameRecorder from_zero;
  EXPECT_EQ(from_zero.observe(0, screen)->tick, 0u);
  put_pixel(screen, 0, 0, 1);
  // Seen at 1 would mean a start at 0, which the first frame already has, so the start moves up to
  // 1.
  EXPECT_EQ(from_zero.observe(1, screen)->tick, 1u) << "two frames never start together";
}

TEST(FrameRecorder, ScriptedRunGivesOneFramePerChange) {
  const testing::ScriptedRun run = opening_like_run();
  FrameRecorder recorder;
  std::vector<std::uint64_t> starts;
  std::vector<Rect> rects;
  for (std::size_t s = 0; s < run.shown.size(); ++s) {
    // shown[s] is on display from tick s and seen at s + 1, so each start equals the index of the
    // screen that changed.
    if (const auto start = recorder.observe(s + 1, run.shown[s])) {
      starts.push_back(start->tick);
      rects.push_back(start->rect);
    }
  }
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, 3, 4, 6, 9, 10}));
  ASSERT_EQ(rects.size(), 6u);
  EXPECT_EQ(rects[1], kWholeScreen) << "palette ramp";
  EXPECT_EQ(rects[3], (Rect{100, 50, 3, 2}));
  EXPECT_EQ(rects[4], (Rect{319, 199, 1, 1}));
  EXPECT_EQ(rects[5], (Rect{0, 0, 1, 1}));
}

TEST(FrameRecorder, EachFrameClosesWhereTheNextStartsAndTheLastWithTheRun) {
  const testing::ScriptedRun run = opening_like_run();
  FrameRecorder recorder;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> shown;
  for (std::size_t s = 0; s < run.shown.size(); ++s) {
    if (!recorder.observe(s + 1, run.shown[s])) continue;
    // Empty until a second frame starts; from then on it spans the previous frame, from its own
    // start to the new one's.
    if (const std::optional<ShownFrame> closed = recorder.closed()) {
      // The address is compared: closed hands out the recorder's own previous frame, not a copy.
      EXPECT_EQ(closed->frame, &recorder.previous());
      shown.emplace_back(closed->start, closed->end);
    } else {
      EXPECT_TRUE(shown.empty()) << "only the first frame closes none";
    }
  }
  // The frame from tick 10 has no successor, so its end is the run's, 12.
  const ShownFrame last = recorder.finish(run.end_tick(), run.shown.back());
  EXPECT_EQ(last.frame, &recorder.current());
  shown.emplace_back(last.start, last.end);
  EXPECT_EQ(shown, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                       {0, 3}, {3, 4}, {4, 6}, {6, 9}, {9, 10}, {10, 12}}));

  // The end never comes before the last tick seen.
  EXPECT_EQ(recorder.finish(5, run.shown.back()).end, 12u);
}

TEST(FrameRecorder, ARunThatShowedNoTickIsOneFrameOfTheScreenFromTick0) {
  gfx::Screen screen;
  put_pixel(screen, 3, 4, 9);
  FrameRecorder recorder;
  // With no observe before it, finish takes the given screen as the first frame, so even a run of
  // no ticks yields a picture, from 0 to 0.
  const ShownFrame only = recorder.finish(0, screen);
  EXPECT_EQ(only.start, 0u);
  EXPECT_EQ(only.end, 0u);
  EXPECT_EQ(only.frame->pixels, screen.pixels);
  EXPECT_FALSE(recorder.closed());
}

}  // namespace
}  // namespace vortex::exporting
