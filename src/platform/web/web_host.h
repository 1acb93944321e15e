// The browser host: draws the demo's screen on the page's canvas, turns the page's keyboard
// events into PC keyboard bytes for the key trap, and counts PC timer ticks on the page's
// monotonic clock or on a virtual counter. Waits hand control back to the browser (the build
// uses Asyncify), so the demo keeps its own loops and the page never blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "demo/seek.h"
#include "platform/osd.h"
#include "platform/watching.h"
#include "platform/web/canvas_frame.h"
#include "platform/web/page_clock.h"
#include "platform/web/page_options.h"
#include "services/host.h"
#include "services/virtual_clock.h"

namespace vortex::platform::web {

// What the page does with a key event after the host: nothing (the browser keeps the key),
// keep the key from the browser, or also switch full screen, take a screenshot, show the keys
// or switch the monitor's look, which the page does.
enum class KeyResult {
  not_taken = 0,
  taken = 1,
  fullscreen = 2,
  screenshot = 3,
  keys = 4,
  next_look = 5
};

class WebHost final : public demo::PlayerHost {
 public:
  explicit WebHost(const PageOptions& options);

  // Page clock: ticks since the host was made. Virtual clock: the waits' count of idle passes.
  std::uint64_t tick_count() override;
  // Page clock: presents the screen if it changed, then sleeps to the next tick boundary.
  // Virtual clock: advances the counter by one, and now and then presents and lets the
  // browser run; at the stop tick it presents that screen and ends the run (HostStop).
  void idle(const gfx::Screen& screen) override;

  // One keyboard event of the page (its KeyboardEvent.code and .key): the player's keys
  // (platform/watching.h) act here, the others are delivered to the trap at once, the page
  // running them while the demo sleeps, as a keyboard interrupt would. A key is taken when it
  // was the player's or a byte of it was trapped. Ignored once the run is over.
  KeyResult key_event(std::string_view dom_code, std::string_view dom_key, bool pressed,
                      bool repeat, int dom_modifiers);

  // Page clock: while paused the page's waits (idle, not poll_keys, so that the tick's drawing
  // is done first) sleep until the pause ends, a seek is asked for or a trapped key (Escape,
  // q) waits for the demo.
  void poll_keys() override;
  void toggle_pause();
  bool paused() const override { return clock_.paused(); }
  void set_speed(double speed);
  double speed() const { return clock_.speed(); }

  // The on-screen display: what it says, a version that changes with each event, and how
  // much of it shows now (0 with ?osd=0).
  void say(std::string text);
  const OsdMessage& osd() const { return osd_; }
  double osd_opacity() const;
  // A seek from the page's controls or keys, acted on at the next pass of a wait (from the
  // latest state the page has; the scenes' starts are known from the first).
  void request(const demo::SeekRequest& request);
  std::optional<demo::SeekRequest> take_request() override;
  // The virtual clock plays the whole run as it is.
  bool seekable() const override { return !options_.virtual_clock; }
  void set_tick(std::uint64_t t) override;
  void show(const gfx::Screen& screen) override { present_if_changed(screen); }
  // A long fast-forward (to a far link's moment before the states have come) lets the browser
  // run now and then.
  void forwarding() override;
  void set_timeline(const demo::Timeline& timeline) override { timeline_ = timeline; }
  const std::optional<demo::Timeline>& timeline() const { return timeline_; }

  // Draws the screen on the canvas unless the canvas already shows that frame.
  void present_if_changed(const gfx::Screen& screen);
  // The screen the canvas shows.
  gfx::Screen shown() const;
  // The run is over: no more keys reach the trap.
  void finish() { finished_ = true; }

  // The tick in progress, without the side effects of tick_count.
  std::uint64_t ticks_now() const;
  const PageOptions& options() const { return options_; }

 private:
  void sit_out_pause();
  KeyResult act(const PlayerAction& action);

  PageOptions options_;
  PageClock clock_;
  services::VirtualClock virtual_clock_;
  std::uint64_t reported_tick_ = 0;  // the latest tick a wait has seen
  double slice_start_ms_;            // virtual clock: when the browser last had control
  bool insert_on_ = false;
  bool finished_ = false;
  bool trapped_ = false;  // a key byte was trapped since a paused wait last looked
  OsdMessage osd_;
  std::optional<demo::SeekRequest> request_;
  // The seek asked for last, which the display names once it has landed.
  std::optional<demo::SeekRequest> sought_;
  std::optional<demo::Timeline> timeline_;
  std::unique_ptr<CanvasFrame> frame_ = std::make_unique<CanvasFrame>();
};

}  // namespace vortex::platform::web
