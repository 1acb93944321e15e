#include "demo/seek.h"

#include <algorithm>
#include <limits>

namespace vortex::demo {

namespace {

std::uint64_t scene_start(const Timeline& timeline, int scene) {
  return timeline.scene_starts[static_cast<std::size_t>(scene - 1)];
}

// The last tick with a picture on display is the one before the end.
SeekTarget at_tick(std::uint64_t tick, const Timeline& timeline) {
  return {std::min(tick, timeline.end > 0 ? timeline.end - 1 : 0), 0};
}

SeekTarget at_scene(int scene, const Timeline& timeline) {
  return {scene_start(timeline, scene), 0};
}

}  // namespace

std::optional<SeekTarget> seek_target(const SeekRequest& request, std::uint64_t now,
                                      const Timeline& timeline) {
  now = std::min(now, timeline.end);
  const int scene = timeline.scene_at(now);
  switch (request.command) {
    case Command::back:
      return at_tick(now > kSeekTicks ? now - kSeekTicks : 0, timeline);
    case Command::forward:
      return at_tick(now + kSeekTicks, timeline);
    case Command::previous_scene:
      if (scene > 1 && now - scene_start(timeline, scene) <= kSceneRestartTicks) {
        return at_scene(scene - 1, timeline);
      }
      return at_scene(scene, timeline);
    case Command::next_scene:
      if (scene == kSceneCount) return std::nullopt;
      return at_scene(scene + 1, timeline);
    case Command::start:
      return at_scene(1, timeline);
    case Command::step_back:
      return at_tick(now > 0 ? now - 1 : 0, timeline);
    case Command::step_forward:
      return at_tick(now + 1, timeline);
    case Command::to_tick:
      return at_tick(request.tick, timeline);
    case Command::back_by:
      return at_tick(now > request.tick ? now - request.tick : 0, timeline);
    case Command::forward_by:
      return at_tick(now + request.tick, timeline);
    case Command::to_tenth:
      return at_tick(timeline.end * std::min<std::uint64_t>(request.tick, 9) / 10, timeline);
  }
  return std::nullopt;
}

std::uint64_t SeekHost::tick_count() {
  return forwarding_ ? clock_.tick_count() : inner_.tick_count();
}

void SeekHost::idle(const gfx::Screen& screen) {
  if (forwarding_) {
    // The first wait to idle at the target tick has drawn all the tick's drawing: its
    // picture is the one on display during it.
    if (clock_.tick_count() >= target_) {
      land(screen);
    } else {
      clock_.idle(screen);
      inner_.forwarding();
    }
    return;
  }
  if (observer_ == nullptr) {
    inner_.idle(screen);
  } else {
    const std::uint64_t before = inner_.tick_count();
    inner_.idle(screen);
    const std::uint64_t after = inner_.tick_count();
    for (std::uint64_t t = before + 1; t <= after; ++t) observer_->on_tick(t, screen);
  }
  take_request();
}

void SeekHost::poll_keys() {
  // Keys wait until the target is reached: a fast-forward takes a few milliseconds.
  if (forwarding_) return;
  // A paused host returns from poll_keys for a request; one that asks for nothing (the next
  // scene from the last) leaves the run paused where it stands.
  do {
    inner_.poll_keys();
  } while (take_request());
}

void SeekHost::fast_forward(std::uint64_t from, std::uint64_t to) {
  clock_.set_ticks(from);
  target_ = to;
  forwarding_ = true;
}

void SeekHost::start_from(std::uint64_t tick, const gfx::Screen& screen) {
  clock_.set_ticks(tick);
  land(screen);
}

void SeekHost::set_table(const CheckpointTable& table) {
  table_ = &table;
  inner_.set_timeline(table.timeline());
}

void SeekHost::land(const gfx::Screen& screen) {
  forwarding_ = false;
  inner_.set_tick(clock_.tick_count());
  // Paused, the picture stays on show; playing, the next wait shows it.
  if (inner_.paused()) inner_.show(screen);
}

bool SeekHost::take_request() {
  const std::optional<SeekRequest> request = inner_.take_request();
  if (!request) return false;
  if (const std::optional<SeekTarget> target =
          seek_target(*request, inner_.tick_count(), table_->timeline())) {
    throw SeekRequested{*target};
  }
  return true;
}

namespace {

// A scene's start not yet in the table: from the latest state before the scene, unseen, to the
// moment the scene begins, where the run is as the scene's saved start would have put it.
[[noreturn]] void play_from_before_scene(Demo& d, SeekHost& host, const CheckpointTable& table,
                                         int scene, const SceneHook& on_scene) {
  const Checkpoint& from = table.before(scene_start(table.timeline(), scene));
  restore(d, from);
  host.fast_forward(from.tick, std::numeric_limits<std::uint64_t>::max());
  run_sequence_from(d, from.position, [&](int begun) {
    if (begun == scene) host.start_from(host.tick_count(), d.screen);
    // As from the saved start, the scenes passed unseen are not told.
    if (on_scene && !host.forwarding()) on_scene(begun);
  });
}

}  // namespace

void play_seekable(Demo& d, SeekHost& host, const CheckpointTable& table, SeekTarget start,
                   const SceneHook& on_scene, const std::function<void()>& before_seek) {
  host.set_table(table);
  SeekTarget target = start;
  for (;;) {
    if (before_seek && past_run_start(target)) before_seek();
    try {
      if (target.scene > 1 && !table.has_scene_start(target.scene)) {
        play_from_before_scene(d, host, table, target.scene, on_scene);
      }
      const Checkpoint& from =
          target.scene > 0 ? table.scene_start(target.scene) : table.before(target.tick);
      restore(d, from);
      // A later scene plays on as it begins; the run's start lands at its first wait, on the
      // grey opening, as a seek to tick 0 does.
      if (target.scene > 1) {
        host.start_from(from.tick, d.screen);
      } else {
        host.fast_forward(from.tick, target.scene == 1 ? from.tick : target.tick);
      }
      run_sequence_from(d, from.position, on_scene);
    } catch (const SeekRequested& seek) {
      target = seek.target;
    }
  }
}

}  // namespace vortex::demo
