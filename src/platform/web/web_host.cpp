#include "platform/web/web_host.h"

#include <emscripten.h>

#include <utility>

#include "platform/watching.h"
#include "platform/web/dom_keys.h"
#include "platform/web/page_clock.h"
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

}  // namespace

WebHost::WebHost(const PageOptions& options)
    : options_(options), start_ms_(emscripten_get_now()), slice_start_ms_(start_ms_) {}

double WebHost::now_ms() const {
  return paused_ ? paused_at_ms_ : emscripten_get_now();
}

double WebHost::elapsed_ms() const {
  return now_ms() - start_ms_;
}

void WebHost::request(const demo::SeekRequest& request) {
  request_ = request;
  wake_run();
}

void WebHost::toggle_pause() {
  wake_run();
  if (paused_) {
    start_ms_ += emscripten_get_now() - paused_at_ms_;
    paused_ = false;
  } else {
    paused_at_ms_ = emscripten_get_now();
    paused_ = true;
  }
}

void WebHost::set_tick(std::uint64_t t) {
  // A microsecond into the tick, so that rounding never reads the tick before.
  start_ms_ = now_ms() - services::tick_start_ms(t) - 0.001;
  reported_tick_ = t;
  report_landing(static_cast<double>(t));
}

bool WebHost::request_ready() const {
  if (!request_) return false;
  const bool by_scene = request_->command == demo::Command::previous_scene ||
                        request_->command == demo::Command::next_scene;
  return !by_scene || states_ == nullptr || states_->complete();
}

std::optional<demo::SeekRequest> WebHost::take_request() {
  if (!request_ready()) return std::nullopt;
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
  while (paused_ && !request_ready() && !finished_ && !options_.virtual_clock) {
    wakeable_sleep(kPausedSleepMs);
  }
}

void WebHost::poll_keys() {
  sit_out_pause();
}

std::uint64_t WebHost::ticks_now() const {
  return options_.virtual_clock ? virtual_clock_.ticks() : services::ticks_at_ms(elapsed_ms());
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
    // The same rule as the PNG snapshots: the screen as it stands when the counter first
    // reaches the tick.
    if (options_.stop_tick && services::tick_reached(*options_.stop_tick, virtual_clock_.ticks())) {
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
  if (paused_) return sit_out_pause();
  const unsigned ms = sleep_ms_until_after(reported_tick_, elapsed_ms());
  if (ms > 0) wakeable_sleep(ms);
}

bool WebHost::key_event(std::string_view dom_code, bool pressed, bool repeat, int dom_modifiers) {
  if (finished_) return false;
  if (dom_code == "Pause") {
    if (pressed && !repeat && !options_.virtual_clock) toggle_pause();
    return true;
  }
  const std::optional<PcKey> key = pc_key(dom_code);
  if (!key) return false;
  // The watcher's seek keys stay with the page (Alt+Left is the browser's), and leave a pause
  // as it is.
  if (!options_.virtual_clock) {
    if (const std::optional<demo::SeekRequest> seek =
            seek_key(*key, paused_, (dom_modifiers & (kDomCtrl | kDomAlt)) != 0)) {
      if (pressed) request(*seek);
      return true;
    }
  }
  // The status byte as the key arrives; Insert's own press toggles it afterwards.
  const std::uint8_t status = status_byte(dom_modifiers, insert_on_);
  if (pressed && !repeat && is_insert(dom_code)) insert_on_ = !insert_on_;
  const KeyBytes bytes = key_bytes(*key, !pressed);
  bool trapped = false;
  for (int i = 0; i < bytes.count; ++i) {
    trapped |= deliver_key_byte(bytes.bytes[static_cast<std::size_t>(i)], status);
  }
  if (pressed && paused_ && ends_pause(dom_code)) toggle_pause();
  return trapped;
}

void WebHost::present_if_changed(const gfx::Screen& screen) {
  if (frame_->update(screen)) {
    draw_rgba_on_canvas(frame_->rgba(), gfx::kScreenWidth, gfx::kScreenHeight);
  }
}

}  // namespace vortex::platform::web
