#include "platform/web/web_host.h"

#include <emscripten.h>

#include <utility>

#include "platform/watching.h"
#include "platform/web/dom_keys.h"
#include "platform/web/page_clock.h"
#include "services/key_trap.h"
#include "services/ticks.h"

namespace vortex::platform::web {
namespace {

// Under the virtual clock the browser gets control back after this much running.
constexpr double kVirtualSliceMs = 20.0;
// A fast-forward gives it back after this much: the seeks with their states there (under
// 50 ms) run without a break, a far one from the start stays responsive.
constexpr double kForwardSliceMs = 100.0;
// How long a paused page sleeps between looks for the end of the pause or a seek; a key, a
// seek or the play button wakes it at once.
constexpr unsigned kPausedSleepMs = 250;

// clang-format off
EM_JS(void, draw_rgba_on_canvas, (const std::uint8_t* rgba, int width, int height), {
  const canvas = Module["canvas"];
  if (!canvas) return;
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
  if (Module["onPicture"]) Module["onPicture"]();
});

// A sleep of the run that wake_run ends early: a seek or a key is acted on at once rather
// than at the next tick.
EM_JS(void, wakeable_sleep, (unsigned ms), {
  Asyncify.handleSleep(function(wakeUp) {
    let done = false;
    const finish = function() {
      if (done) return;
      done = true;
      Module["wakeRun"] = null;
      clearTimeout(timer);
      wakeUp();
    };
    const timer = setTimeout(finish, ms);
    Module["wakeRun"] = finish;
  });
});

// Called from the page's events: the run wakes once the event is over.
EM_JS(void, wake_run, (), {
  const wake = Module["wakeRun"];
  if (wake) Promise.resolve().then(wake);
});

EM_JS(void, report_landing, (double tick), {
  if (Module["onLanding"]) Module["onLanding"](tick);
});
// clang-format on

std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(emscripten_get_now() * 1e6);
}

}  // namespace

WebHost::WebHost(const PageOptions& options)
    : options_(options), clock_(emscripten_get_now()), slice_start_ms_(emscripten_get_now()) {
  clock_.set_speed(options.speed, emscripten_get_now());
}

void WebHost::request(const demo::SeekRequest& request) {
  request_ = request;
  sought_ = request;
  wake_run();
}

void WebHost::toggle_pause() {
  wake_run();
  if (clock_.paused()) {
    clock_.resume(emscripten_get_now());
  } else {
    clock_.pause(emscripten_get_now());
  }
  say(pause_osd_text(clock_.paused(), ticks_now()));
}

void WebHost::set_speed(double speed) {
  clock_.set_speed(speed, emscripten_get_now());
  say(speed_osd_text(speed));
}

void WebHost::say(std::string text) {
  osd_.show(std::move(text), now_ns());
}

double WebHost::osd_opacity() const {
  return options_.osd ? osd_.opacity(now_ns()) : 0.0;
}

void WebHost::set_tick(std::uint64_t t) {
  clock_.jump_to(t, emscripten_get_now());
  reported_tick_ = t;
  if (const std::optional<demo::SeekRequest> sought = std::exchange(sought_, std::nullopt);
      sought && timeline_) {
    say(seek_osd_text(*sought, t, *timeline_));
  }
  report_landing(static_cast<double>(t));
}

std::optional<demo::SeekRequest> WebHost::take_request() {
  if (!request_) return std::nullopt;
  // The seek's fast-forward starts now: a quick one runs without a break.
  slice_start_ms_ = emscripten_get_now();
  return std::exchange(request_, std::nullopt);
}

gfx::Screen WebHost::shown() const {
  gfx::Screen screen;
  screen.pixels = frame_->pixels();
  screen.palette.entries = frame_->entries();
  return screen;
}

void WebHost::sit_out_pause() {
  while (clock_.paused() && !request_ && !finished_ && !trapped_ && !options_.virtual_clock) {
    wakeable_sleep(kPausedSleepMs);
  }
}

void WebHost::poll_keys() {
  // A pause takes hold at the next wait, when all of the tick's drawing is done and shown.
}

std::uint64_t WebHost::ticks_now() const {
  return options_.virtual_clock ? virtual_clock_.ticks() : clock_.ticks(emscripten_get_now());
}

std::uint64_t WebHost::tick_count() {
  const std::uint64_t t = ticks_now();
  if (t > reported_tick_) reported_tick_ = t;
  return t;
}

void WebHost::forwarding() {
  if (emscripten_get_now() - slice_start_ms_ >= kForwardSliceMs) {
    emscripten_sleep(0);
    slice_start_ms_ = emscripten_get_now();
  }
}

void WebHost::idle(const gfx::Screen& screen) {
  if (options_.virtual_clock) {
    virtual_clock_.idle(screen);
    // The same rule as the PNG snapshots: the picture on display during the tick, complete
    // when the counter first leaves it.
    if (options_.stop_tick && services::tick_shown(*options_.stop_tick, virtual_clock_.ticks())) {
      present_if_changed(screen);
      throw services::HostStop{};
    }
    if (emscripten_get_now() - slice_start_ms_ >= kVirtualSliceMs) {
      present_if_changed(screen);
      emscripten_sleep(0);
      slice_start_ms_ = emscripten_get_now();
    }
    return;
  }
  present_if_changed(screen);
  if (clock_.paused()) {
    sit_out_pause();
    trapped_ = false;
    return;
  }
  const unsigned ms = clock_.sleep_ms_until_after(reported_tick_, emscripten_get_now());
  if (ms > 0) wakeable_sleep(ms);
}

KeyResult WebHost::key_event(std::string_view dom_code, std::string_view dom_key, bool pressed,
                             bool repeat, int dom_modifiers) {
  if (finished_) return KeyResult::not_taken;
  const WatchKey watch = watch_key(dom_code, dom_key, dom_modifiers, repeat);
  // On the virtual clock the run plays as it is: the keys are the demo's, Pause nobody's.
  if (options_.virtual_clock && watch.pause_key) return KeyResult::taken;
  if (!options_.virtual_clock) {
    if (pressed) {
      const PlayerAction action = player_action(watch, clock_.paused());
      if (action.act != PlayerAct::demo) return act(action);
    } else if (!release_reaches_demo(watch, clock_.paused())) {
      return KeyResult::taken;
    }
  }
  if (!watch.key) return KeyResult::not_taken;
  // The status byte as the key arrives; Insert's own press toggles it afterwards.
  const std::uint8_t status = status_byte(dom_modifiers, insert_on_);
  if (pressed && !repeat && is_insert(dom_code)) insert_on_ = !insert_on_;
  const KeyBytes bytes = key_bytes(*watch.key, !pressed);
  bool trapped = false;
  for (int i = 0; i < bytes.count; ++i) {
    trapped |= deliver_key_byte(bytes.bytes[static_cast<std::size_t>(i)], status);
  }
  if (trapped) {
    // A paused run wakes for the trap to act.
    trapped_ = true;
    wake_run();
  }
  return trapped ? KeyResult::taken : KeyResult::not_taken;
}

KeyResult WebHost::act(const PlayerAction& action) {
  switch (action.act) {
    case PlayerAct::toggle_pause:
      toggle_pause();
      return KeyResult::taken;
    case PlayerAct::seek:
      request(action.seek);
      return KeyResult::taken;
    case PlayerAct::slower:
      set_speed(slower(clock_.speed()));
      return KeyResult::taken;
    case PlayerAct::faster:
      set_speed(faster(clock_.speed()));
      return KeyResult::taken;
    case PlayerAct::normal_speed:
      set_speed(1.0);
      return KeyResult::taken;
    case PlayerAct::toggle_fullscreen:
      return KeyResult::fullscreen;
    case PlayerAct::screenshot:
      return KeyResult::screenshot;
    case PlayerAct::next_look:
      return KeyResult::next_look;
    case PlayerAct::quit: {
      // As Escape: its press and release, with no modifier held.
      const KeyBytes press = key_bytes({services::kEscapeScanCode, false}, false);
      const KeyBytes release = key_bytes({services::kEscapeScanCode, false}, true);
      trapped_ |= deliver_key_byte(press.bytes[0], 0);
      deliver_key_byte(release.bytes[0], 0);
      wake_run();
      return KeyResult::taken;
    }
    case PlayerAct::toggle_keys:
      return KeyResult::keys;
    case PlayerAct::ignore:
    case PlayerAct::demo:
      return KeyResult::taken;
  }
  return KeyResult::taken;
}

void WebHost::present_if_changed(const gfx::Screen& screen) {
  if (frame_->update(screen)) {
    draw_rgba_on_canvas(frame_->rgba(), gfx::kScreenWidth, gfx::kScreenHeight);
  }
}

}  // namespace vortex::platform::web
