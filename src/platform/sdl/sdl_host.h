// The window host: shows the demo's screen in a desktop window, turns the keyboard into PC
// keyboard bytes for the key trap, and counts PC timer ticks in real time. SDL stays inside
// the implementation, so the program can include this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "demo/seek.h"
#include "gfx/screen.h"
#include "platform/sdl/window_settings.h"
#include "services/host.h"

namespace vortex::platform {

// What F12 does with the frame on show and the tick in progress; the program supplies it. It
// returns what the on-screen display says of it ("screenshot saved: PATH"), or nothing.
using ScreenshotTaker = std::function<std::string(const gfx::Screen& shown, std::uint64_t tick)>;

class SdlHost final : public demo::PlayerHost {
 public:
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Ticks since the window opened at the clock's speed, less the time spent paused.
  std::uint64_t tick_count() override;
  // Presents the screen if it changed since the last present, then sleeps until the tick
  // counter passes the last value it reported or a key event arrives.
  void idle(const gfx::Screen& screen) override;
  void poll_keys() override;

  // The watcher's seek keys, the clock set to where a seek lands, the picture shown at once.
  std::optional<demo::SeekRequest> take_request() override;
  void set_tick(std::uint64_t t) override;
  void show(const gfx::Screen& screen) override;
  // The title names the scene and the time: "vortex — torus 0:31 / 1:43 · tick 570 (paused)".
  void set_timeline(const demo::Timeline& timeline) override;

  // Asks the window to close, as its close button does; the run then ends as by Escape.
  void request_close();
  bool close_requested() const;
  bool paused() const override;
  // Frames presented so far; the same frame is never presented twice in a row.
  std::uint64_t presented_frames() const;

 private:
  struct Impl;
  SdlHost();
  friend std::unique_ptr<SdlHost> open_window(const WindowSettings& settings,
                                              ScreenshotTaker take_screenshot, std::string* error,
                                              std::string* note);

  std::unique_ptr<Impl> impl_;
};

// Whether the video driver SDL settled on shows anything: with no display to reach, SDL falls
// back on drivers that draw into memory, and a run there would play unseen. True for those
// drivers ("offscreen", "dummy").
bool draws_off_screen(std::string_view driver);
// A driver is usable when it shows a display, or when it was asked for by name in
// SDL_VIDEODRIVER (a comma-separated list, any letter case), as tests and capture runs do.
bool driver_acceptable(std::string_view driver, std::string_view requested);

// Opens the window; null with a one-line message in *error when no display can be opened.
// F12 hands the frame to take_screenshot; without one it does nothing. When the window cannot
// be as asked (larger than the display, or whole multiples that cannot give the pixel shape)
// *note says in one line what it is instead.
std::unique_ptr<SdlHost> open_window(const WindowSettings& settings,
                                     ScreenshotTaker take_screenshot, std::string* error,
                                     std::string* note = nullptr);

}  // namespace vortex::platform
