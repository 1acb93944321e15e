#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/osd.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/picture_geometry.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/sdl/tick_clock.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x11_window.h"
#include "platform/watching.h"
#include "services/output_error.h"
#include "services/stop_request.h"

namespace vortex::platform {
namespace {

std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// How long a paused host sleeps between looks at a quiet event queue, and so at the stop
// requests of signals, which do not wake an SDL wait: well within the tick (55 ms) in which a
// stop must come through.
constexpr int kPausedWaitMs = 20;
// How long a wait sleeps at most while the on-screen display fades.
constexpr int kFadeStepMs = 30;
// How long after emptying the event queue the demo's looks at the keys leave it be.
constexpr std::uint64_t kDrainIntervalNs = 1'000'000;
// How long the window sleeps on a quiet X connection before SDL looks at it all the same: in
// its looks SDL also keeps the screensaver off, takes the focus and lets go of held keys.
constexpr std::uint64_t kQuietLookIntervalNs = 250'000'000;

}  // namespace

// The window, its presenter, the clock and the event loop. A member of the host, so it hands
// keyboard bytes to the trap through the host.
struct SdlHost::Impl {
  Impl(SdlHost& host_in, SDL_Window* window_in, std::unique_ptr<SdlPresenter> presenter_in,
       ScreenshotTaker take_screenshot_in, const WindowSettings& settings)
      : host(host_in),
        window(window_in),
        presenter(std::move(presenter_in)),
        take_screenshot(std::move(take_screenshot_in)),
        clock(now_ns()),
        fullscreen(settings.fullscreen),
        own_window(settings.x_window == 0),
        osd_on(settings.osd),
        waits_on_x11(x11_is_window_system(window_in)) {
    clock.set_speed(settings.speed, now_ns());
  }

  ~Impl() {
    presenter.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // Handles every queued event up to a seek request, so that the keys after it (an F12) act
  // once the seek has landed; true if a key byte reached the trap or a seek was asked for.
  bool drain() {
    // The window can no longer be drawn in (destroyed under --window-id): the run ends.
    if (std::optional<std::string> error = x11_error()) throw services::OutputError(*error);
    bool delivered = false;
    SDL_Event event;
    while (!request && SDL_PollEvent(&event)) delivered |= handle(event);
    drained_ns = now_ns();
    return delivered || request.has_value();
  }

  // drain, unless the queue was emptied moments ago and nothing is queued: the demo looks at
  // the keys in every pass of its waits, and each look would ask the X server's connection
  // for events several times over. SDL_HasEvents looks only at what is already queued; a key
  // still on the connection wakes the wait that follows. A wait that found the connection
  // quiet counts as an emptying, though SDL still looks a while after its last look.
  bool drain_unless_recent() {
    const std::uint64_t now = now_ns();
    if (!request && now - std::max(drained_ns, quiet_ns) < kDrainIntervalNs &&
        now - drained_ns < kQuietLookIntervalNs && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      return false;
    }
    return drain();
  }

  // Before a wait: drain_unless_recent, but only for what SDL holds already where the wait
  // looks at the X connection itself.
  bool drain_before_wait() {
    if (waits_on_x11 && !request && now_ns() - drained_ns < kQuietLookIntervalNs &&
        !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      return false;
    }
    return drain_unless_recent();
  }

  // Sleeps until an event comes or timeout_ms pass, then handles what came. On X11 it sleeps
  // on the connection itself, and SDL looks at it only once something came (or a while after
  // its last look): SDL's own wait reads it several times over at every sleep.
  bool wait(int timeout_ms) {
    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      if (const std::optional<bool> came = x11_wait_readable(window, timeout_ms)) {
        if (*came || now_ns() - drained_ns >= kQuietLookIntervalNs) return drain();
        quiet_ns = now_ns();
        return false;
      }
    }
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeout_ms)) return false;
    const bool delivered = handle(event);
    return drain() || delivered;
  }

  // The demo's time stands still here until a pause key ends the pause, a seek is asked for,
  // a trapped key (Escape, q) waits for the demo, or a signal stops the run.
  void sit_out_pause() {
    while (clock.paused() && !quit && !trapped && services::stop_request() == 0 && !request) {
      update_title();
      update_osd();
      wait(kPausedWaitMs);
    }
    trapped = false;
    update_title();
    update_osd();
  }

  // The title follows the scene, the time (so it changes at most once a second while playing)
  // and every event of the player at once.
  void update_title() {
    if (!timeline || !own_window) return;
    const TitleState state{clock.ticks(now_ns()), clock.paused(), clock.speed()};
    if (state == title_state) return;
    title_state = state;
    const std::string text = window_title(*timeline, state.tick, state.paused, state.speed);
    if (text == title) return;
    SDL_SetWindowTitle(window, text.c_str());
    title = text;
  }

  void say(std::string text) {
    osd.show(std::move(text), now_ns());
    update_osd();
    update_title();
  }

  // The display's opacity in steps of 1/32, so that a fade redraws a few dozen times at most.
  // Paused, once the display has nothing else to say, a mark with the time stays on it.
  void update_osd() {
    if (!osd_on) return;
    const std::uint64_t now = now_ns();
    const double opacity = std::round(osd.opacity(now) * 32) / 32;
    if ((opacity > 0 && !osd.text().empty()) || !clock.paused()) {
      presenter->show_osd(osd.text(), opacity);
    } else {
      presenter->show_osd(pause_mark_text(clock.ticks(now)), 1.0);
    }
  }

  // Whether the display changes by itself soon, so that a wait must wake to draw it.
  bool osd_fading() const { return osd_on && osd.fades() && osd.opacity(now_ns()) > 0; }

  void toggle_keys() {
    if (osd.text() == key_help_text() && osd.opacity(now_ns()) > 0) {
      osd.show("", now_ns());
    } else {
      osd.show(key_help_text(), now_ns(), kOsdStays);
    }
    update_osd();
  }

  // A click pauses or plays on; the second click of a double-click undoes what the first did
  // (back at the tick the first left, had it played on) and switches full screen instead.
  void click(int clicks) {
    if (clicks == 1) {
      clicked_from = clock.paused() ? std::optional(clock.ticks(now_ns())) : std::nullopt;
      clicked = true;
      act({PlayerAct::toggle_pause, {}});
    } else if (clicks == 2) {
      if (std::exchange(clicked, false)) {
        act({PlayerAct::toggle_pause, {}});
        if (clicked_from && clock.ticks(now_ns()) != *clicked_from) {
          request = demo::SeekRequest{demo::Command::to_tick, *clicked_from};
        }
      }
      act({PlayerAct::toggle_fullscreen, {}});
    }
  }

  bool deliver(std::uint8_t byte, std::uint8_t status) {
    const bool caught = host.deliver_key_byte(byte, status);
    trapped |= caught;
    return caught;
  }

  bool handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        // Closing the window ends the run the way Escape does.
        quit = true;
        clock.resume(now_ns());
        deliver(services::kEscapeScanCode, 0);
        return true;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          off_the_clock([&] { presenter->redraw(); });
        }
        return false;
      case SDL_RENDER_DEVICE_RESET:
        off_the_clock([&] {
          presenter->recreate_textures();
          presenter->redraw();
        });
        return false;
      case SDL_RENDER_TARGETS_RESET:
        off_the_clock([&] { presenter->redraw(); });
        return false;
      case SDL_MOUSEBUTTONDOWN:
        // As in a media player: a click pauses, a double-click switches full screen.
        if (event.button.button == SDL_BUTTON_LEFT && own_window) click(event.button.clicks);
        return request.has_value();
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        return handle_key(event.key);
      default:
        return false;
    }
  }

  bool handle_key(const SDL_KeyboardEvent& key) {
    const int scancode = key.keysym.scancode;
    const int modifiers = key.keysym.mod;
    const bool pressed = key.type == SDL_KEYDOWN;
    const WatchKey watch = watch_key(scancode, key.keysym.sym, modifiers, key.repeat != 0);
    const bool escape = watch.key == PcKey{services::kEscapeScanCode, false};
    // An Escape that left full screen is the player's to its release: its repeats, held a
    // moment too long, must not end the run in the window.
    if (escape && escape_left_fullscreen) {
      if (!pressed) escape_left_fullscreen = false;
      return false;
    }
    if (pressed) {
      const PlayerAction action = player_action(watch, clock.paused(), fullscreen);
      if (escape && action.act != PlayerAct::demo) escape_left_fullscreen = true;
      if (action.act != PlayerAct::demo) return act(action);
    } else if (!release_reaches_demo(watch, clock.paused())) {
      return false;
    }
    if (!watch.key) return false;
    // The status byte as the key arrives; Insert's own press toggles it afterwards.
    const std::uint8_t status = status_byte(modifiers, insert_on);
    if (pressed && key.repeat == 0 && is_insert(scancode)) insert_on = !insert_on;
    const KeyBytes bytes = key_bytes(*watch.key, !pressed);
    for (int i = 0; i < bytes.count; ++i) deliver(bytes.bytes[i], status);
    return true;
  }

  void set_speed(double speed) {
    clock.set_speed(speed, now_ns());
    say(speed_osd_text(speed));
  }

  // The demo draws one picture a tick, whenever its wait ends: time the player takes from it
  // for work of its own would leave the picture behind the clock for good, a little more each
  // time. So the clock stands still while the window is switched (which waits for the window
  // manager to carry it out, a tenth of a second when there is none) or drawn again after a
  // resize.
  template <typename Work>
  void off_the_clock(Work work) {
    clock.hold(now_ns());
    work();
    clock.release(now_ns());
  }

  void switch_fullscreen() {
    off_the_clock([&] {
      fullscreen = !fullscreen;
      SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
      say(fullscreen_osd_text(fullscreen));
      presenter->redraw();
    });
  }

  // Does what the player's key asks; true when the run must look at it (a seek, a quit).
  bool act(const PlayerAction& action) {
    switch (action.act) {
      case PlayerAct::toggle_fullscreen:
        switch_fullscreen();
        return false;
      case PlayerAct::toggle_keys:
        toggle_keys();
        return false;
      case PlayerAct::screenshot:
        // The frame on show, named by the tick in progress.
        if (take_screenshot) {
          const std::string said = take_screenshot(presenter->shown(), clock.ticks(now_ns()));
          if (!said.empty()) say(said);
        }
        return false;
      case PlayerAct::next_look:
        presenter->set_look(gfx::next_look(presenter->look()));
        say(look_osd_text(presenter->look(), presenter->shows_crt()));
        return false;
      case PlayerAct::toggle_pause:
        if (clock.paused()) {
          clock.resume(now_ns());
        } else {
          clock.pause(now_ns());
        }
        say(pause_osd_text(clock.paused(), clock.ticks(now_ns())));
        return false;
      case PlayerAct::seek:
        request = action.seek;
        sought = action.seek;
        return true;
      case PlayerAct::slower:
        set_speed(slower(clock.speed()));
        return false;
      case PlayerAct::faster:
        set_speed(faster(clock.speed()));
        return false;
      case PlayerAct::normal_speed:
        set_speed(1.0);
        return false;
      case PlayerAct::quit: {
        // As Escape: its press and release, with no modifier held.
        const KeyBytes press = key_bytes({services::kEscapeScanCode, false}, false);
        const KeyBytes release = key_bytes({services::kEscapeScanCode, false}, true);
        deliver(press.bytes[0], 0);
        deliver(release.bytes[0], 0);
        return true;
      }
      case PlayerAct::demo:
      case PlayerAct::ignore:
        return false;
    }
    return false;
  }

  SdlHost& host;
  SDL_Window* window;
  std::unique_ptr<SdlPresenter> presenter;
  ScreenshotTaker take_screenshot;
  TickClock clock;
  std::uint64_t reported_tick = 0;
  std::uint64_t drained_ns = 0;  // when the event queue was last emptied
  std::uint64_t quiet_ns = 0;    // when a wait last found nothing on the X connection
  std::optional<demo::SeekRequest> request;
  // The seek asked for last, which the display names once it has landed.
  std::optional<demo::SeekRequest> sought;
  std::optional<demo::Timeline> timeline;
  // What the title was made from, and the title.
  struct TitleState {
    std::uint64_t tick = 0;
    bool paused = false;
    double speed = 0;
    bool operator==(const TitleState&) const = default;
  };
  std::optional<TitleState> title_state;
  std::string title;
  OsdMessage osd;
  bool insert_on = false;
  bool escape_left_fullscreen = false;  // Escape left full screen and is still down
  // The last click toggled the pause, from a pause at that tick or from playing (none): what a
  // double-click undoes.
  bool clicked = false;
  std::optional<std::uint64_t> clicked_from;
  bool quit = false;
  bool trapped = false;  // a key byte was trapped since the pause was last sat out
  bool fullscreen;
  bool own_window;  // not another program's (--window-id), whose title stays its own
  bool osd_on;
  bool waits_on_x11;  // wait sleeps on the X connection
};

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() = default;

std::uint64_t SdlHost::tick_count() {
  const std::uint64_t t = impl_->clock.ticks(now_ns());
  if (t > impl_->reported_tick) impl_->reported_tick = t;
  return t;
}

void SdlHost::idle(const gfx::Screen& screen) {
  Impl& impl = *impl_;
  if (impl.quit) {
    // The window is gone: keep Escape coming until the run has ended, and never sleep.
    impl.deliver(services::kEscapeScanCode, 0);
    return;
  }
  impl.presenter->present_if_changed(screen);
  impl.update_title();
  impl.update_osd();
  if (impl.drain_before_wait()) {
    impl.sit_out_pause();
    return;
  }
  for (;;) {
    impl.sit_out_pause();
    // A seek asked for, a trapped key or a stop while paused (which end the pause without
    // moving the clock): back to the wait, which acts on it.
    if (impl.quit || impl.request || impl.clock.paused() || services::stop_request() != 0) return;
    const std::uint64_t ns = impl.clock.ns_until_after(impl.reported_tick, now_ns());
    if (ns == 0) return;
    int ms = static_cast<int>(std::min<std::uint64_t>((ns + 999999) / 1000000, 1000));
    if (impl.osd_fading()) ms = std::min(ms, kFadeStepMs);
    const bool woke = impl.wait(ms);
    impl.update_osd();
    if (woke) {
      impl.sit_out_pause();
      return;
    }
  }
}

void SdlHost::poll_keys() {
  Impl& impl = *impl_;
  if (impl.quit) {
    impl.deliver(services::kEscapeScanCode, 0);
    return;
  }
  // A pause begun while the demo draws takes hold at its next wait, when all of the tick's
  // drawing is done and shown: the picture a pause at a tick shows is the tick's.
  impl.drain_unless_recent();
}

std::optional<demo::SeekRequest> SdlHost::take_request() {
  return std::exchange(impl_->request, std::nullopt);
}

void SdlHost::set_tick(std::uint64_t t) {
  Impl& impl = *impl_;
  impl.clock.jump_to(t, now_ns());
  impl.reported_tick = t;
  if (const std::optional<demo::SeekRequest> sought = std::exchange(impl.sought, std::nullopt);
      sought && impl.timeline) {
    impl.say(seek_osd_text(*sought, t, *impl.timeline));
  }
  impl.update_title();
}

void SdlHost::show(const gfx::Screen& screen) {
  impl_->presenter->present_if_changed(screen);
}

void SdlHost::set_timeline(const demo::Timeline& timeline) {
  impl_->timeline = timeline;
  impl_->title_state.reset();
  impl_->update_title();
}

void SdlHost::request_close() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

bool SdlHost::close_requested() const {
  return impl_->quit;
}

bool SdlHost::paused() const {
  return impl_->clock.paused();
}

std::uint64_t SdlHost::presented_frames() const {
  return impl_->presenter->presented_frames();
}

namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The window to draw in: a new one, or the existing X window the settings name. Null with the
// reason in *reason when it cannot be had.
SDL_Window* make_window(const WindowSettings& settings, Size size, std::string* reason) {
  if (settings.x_window != 0) {
    SDL_Window* window = SDL_CreateWindowFrom(
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(settings.x_window)));
    if (window == nullptr) {
      *reason = SDL_GetError();
      return nullptr;
    }
    x11_follow_window_changes(window);
    return window;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("vortex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        size.width, size.height, flags);
  if (window == nullptr) {
    *reason = SDL_GetError();
    return nullptr;
  }
  if (settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  return window;
}

}  // namespace

bool draws_off_screen(std::string_view driver) {
  return same_name(driver, "offscreen") || same_name(driver, "dummy");
}

bool driver_acceptable(std::string_view driver, std::string_view requested) {
  if (!draws_off_screen(driver)) return true;
  while (!requested.empty()) {
    const std::size_t comma = requested.find(',');
    if (same_name(requested.substr(0, comma), driver)) return true;
    if (comma == std::string_view::npos) break;
    requested.remove_prefix(comma + 1);
  }
  return false;
}

std::unique_ptr<SdlHost> open_window(const WindowSettings& settings,
                                     ScreenshotTaker take_screenshot, std::string* error,
                                     std::string* note) {
  const auto fail = [&](const std::string& reason) -> std::unique_ptr<SdlHost> {
    if (error != nullptr) {
      if (settings.x_window != 0) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", static_cast<unsigned>(settings.x_window));
        *error = std::string("cannot draw into the X window ") + id + " (" + reason + ")";
      } else {
        *error = "cannot open a window (" + reason +
                 "); run without one with --headless, --video FILE, --gif FILE or --frames DIR";
      }
    }
    SDL_Quit();
    return nullptr;
  };
  if (settings.x_window != 0) {
    // A window that is not there would end the program inside Xlib; ask first.
    if (std::string reason; !x11_window_exists(settings.x_window, &reason)) return fail(reason);
  }
  // With no Wayland compositor named, probing for one only prints a complaint of its own. An X
  // window is drawn into through X.
  const bool chosen_here = SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr &&
                           (settings.x_window != 0 || std::getenv("WAYLAND_DISPLAY") == nullptr);
  if (chosen_here) SDL_SetHint(SDL_HINT_VIDEODRIVER, settings.x_window != 0 ? "x11" : "x11,kmsdrm");
  // The title is UTF-8 ("vortex — torus 0:31"); the window system takes it only when the
  // character type is.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // The desktop knows the window by its class on X (the desktop entry's StartupWMClass) and by
  // its application ID, the desktop entry's name, on Wayland; whatever the program is called.
  // A class set in the environment stays.
  setenv("SDL_VIDEO_X11_WMCLASS", "vortex", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.vortexdemo.vortex", 0);
  // Drawing for a screensaver, the program must not hold the screensaver off, as SDL does for
  // its windows by default.
  if (settings.x_window != 0) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  x11_note_errors();  // first, so that SDL's own handler passes errors on to it
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(chosen_here ? "no display found" : SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!driver_acceptable(driver != nullptr ? driver : "", requested != nullptr ? requested : "")) {
    return fail("no display found");
  }

  // A window never opens larger than the display's usable area.
  SDL_Rect usable{0, 0, 0, 0};
  Size size = window_size(settings.aspect, std::max(1, settings.scale));
  if (settings.x_window == 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
      usable.h > 0) {
    const WindowChoice choice = choose_window(settings.aspect, settings.scale,
                                              settings.integer_scale, {usable.w, usable.h});
    size = choice.size;
    if (note != nullptr && !settings.fullscreen) *note = choice.note;
  }
  std::string reason;
  SDL_Window* window = make_window(settings, size, &reason);
  if (window == nullptr) return fail(reason);

  std::unique_ptr<SdlPresenter> presenter = SdlPresenter::create(window, settings, &reason);
  if (presenter == nullptr) {
    SDL_DestroyWindow(window);
    return fail(reason);
  }
  // Once the renderer is made: an OpenGL one makes the window again, and on X the new
  // window's size hints lose a minimum and an icon set before.
  if (settings.x_window == 0) {
    SDL_SetWindowMinimumSize(window, kMinimumWindow.width, kMinimumWindow.height);
    set_window_icon(window);
  }
  // Only the keyboard, the window and clicks matter; the rest would only wake the
  // waits.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEWHEEL, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEBUTTONUP, SDL_IGNORE);
  SDL_StopTextInput();

  std::unique_ptr<SdlHost> host(new SdlHost());
  host->impl_ = std::make_unique<SdlHost::Impl>(*host, window, std::move(presenter),
                                                std::move(take_screenshot), settings);
  return host;
}

}  // namespace vortex::platform
