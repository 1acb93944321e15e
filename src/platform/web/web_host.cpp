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
// How long a paused page sleeps between looks for the end of the pause or a seek.
constexpr unsigned kPausedSleepMs = 20;

// clang-format off
EM_JS(void, draw_rgba_on_canvas, (const std::uint8_t* rgba, int width, int height), {
  const canvas = Module["canvas"];
  if (!canvas) return;
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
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

void WebHost::toggle_pause() {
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
}

std::optional<demo::SeekRequest> WebHost::take_request() {
  return std::exchange(request_, std::nullopt);
}

void WebHost::sit_out_pause() {
  while (paused_ && !request_ && !finished_ && !options_.virtual_clock) {
    emscripten_sleep(kPausedSleepMs);
  }
}

void WebHost::poll_keys() {
  sit_out_pause();
}

std::uint64_t WebHost::ticks_now() const {
  return options_.virtual_clock ? virtual_ticks_ : services::ticks_at_ms(elapsed_ms());
}

std::uint64_t WebHost::tick_count() {
  const std::uint64_t t = ticks_now();
  if (t > reported_tick_) reported_tick_ = t;
  return t;
}

void WebHost::idle(const gfx::Screen& screen) {
  if (options_.virtual_clock) {
    ++virtual_ticks_;
    // The same rule as the PNG snapshots: the screen as it stands when the counter first
    // reaches the tick.
    if (options_.stop_tick && services::tick_reached(*options_.stop_tick, virtual_ticks_)) {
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
  if (ms > 0) emscripten_sleep(ms);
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
      if (pressed) request_ = seek;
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
