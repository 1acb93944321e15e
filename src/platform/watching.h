// What the person watching does with the keys, in the window and in the page alike: the keys
// of a media player (pause, seek, step, speed, full screen, screenshot, quit), and the texts
// the host shows for them, in its title, its status and its on-screen display. These are the
// host's keys: they never reach the demo, which reads only Escape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "demo/checkpoint.h"
#include "demo/seek.h"
#include "gfx/crt_look.h"
#include "platform/pc_keyboard.h"

namespace vortex::platform {

// A key as a host reports it, in neither host's own terms.
struct WatchKey {
  std::optional<PcKey> key;  // the PC key at the key's position; none for keys the PC lacks
  // The character the keyboard layout gives the key, as a whole code point (ASCII letters in
  // lower case); 0 when the host knows none. Letters, brackets and the step keys go by it, so
  // that they are where the layout prints them, and a key printing another character (a
  // Cyrillic letter at q's place) is none of them; only a key the host knows no character
  // for goes by position.
  char32_t character = 0;
  // The Pause key, which the PC key table leaves to the host, or a media Play/Pause key.
  bool pause_key = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool repeat = false;  // an automatic repeat of a key held down
};

enum class PlayerAct {
  demo,               // not the player's: the key goes to the demo
  ignore,             // swallowed (another key while paused, a repeat of a toggle)
  toggle_pause,       // Space, k, p, Pause
  seek,               // see PlayerAction::seek
  slower,             // '[': half the speed
  faster,             // ']': twice the speed
  normal_speed,       // Backspace
  toggle_fullscreen,  // f, F11, Alt+Enter; Escape in full screen
  screenshot,         // F12
  toggle_keys,        // '?', F1: the keys shown over the picture, or no longer
  next_look,          // c: the monitor's look, auto, crt, sharp in turn
  quit,               // q: ends the run as Escape does
};

struct PlayerAction {
  PlayerAct act = PlayerAct::demo;
  demo::SeekRequest seek{};  // for PlayerAct::seek
  bool operator==(const PlayerAction&) const = default;
};

// The seeks of Shift+Left/Right (1 s: 18 ticks, 0.99 s) and Up/Down (1 min: 1092 ticks,
// 59.98 s); Left/Right go demo::kSeekTicks (5 s).
inline constexpr std::uint64_t kShortSeekTicks = 18;
inline constexpr std::uint64_t kLongSeekTicks = 1092;

// The character a host gives a key, from the layout's code point: printable ones as they are,
// ASCII letters in lower case; 0 for the space, control characters and anything not a
// character.
char32_t layout_character(char32_t code_point);

// What a key press does. Pause toggles with Space, k, p and Pause (not on a repeat); f, F11
// and Alt+Enter toggle full screen; q ends the run; Shift+Left/Right seek 1 s, Left/Right
// 5 s, Up/Down 1 min; Page Up/Down the scene's start and the next scene; Home the start;
// digits 0-9 0 % to 90 % of the run; '.' and ',' step a tick while paused; '[' and ']' halve
// and double the speed, Backspace makes it normal; c switches the look; F12 takes a screenshot.
// With Ctrl or Alt held only Alt+Enter is the player's (the page's browser keeps Alt+Left and
// the like); '?' (Shift and the key printing '/' where the host knows no '?') and F1 show the
// keys.
// Every other key goes to the demo while playing and is ignored while paused, except Escape,
// which always goes to the demo; but in full screen Escape (with neither Shift, Ctrl nor Alt,
// as the demo takes it) leaves full screen, as a browser's does, and never reaches the demo.
PlayerAction player_action(const WatchKey& key, bool paused, bool fullscreen = false);

// Whether a key's release goes to the demo: the release of a key whose press went to it.
// (Escape's, after its press left full screen, is the host's to hold back.)
bool release_reaches_demo(const WatchKey& key, bool paused);

// The player's keys and what each does, shortly: the display's key help, one line a row.
struct KeyHelpRow {
  std::string_view keys;
  std::string_view effect;
};
// At most 38 characters a line with the keys' column, so that it fits the smallest window.
inline constexpr KeyHelpRow kKeyHelp[] = {
    {"Space k p click", "pause, play"},
    {"Left/Right", "5 s back, forward"},
    {"Shift+Left/Right", "1 s back, forward"},
    {"Up/Down", "1 min on, back"},
    {"0 ... 9", "0 % to 90 %"},
    {"PgUp/PgDn", "this scene, next one"},
    {"Home", "the start"},
    {". ,", "paused: +1, -1 tick"},
    {"[ ] Backspace", "speed /2, x2, 1x"},
    {"f F11 2 clicks", "full screen"},
    {"c", "look auto/crt/sharp"},
    {"F12", "screenshot"},
    {"? F1", "these keys"},
    {"Esc", "full screen off, end"},
    {"q", "end"},
};
// The key help as the display shows it: a heading, then a row a line, the keys in a column.
std::string key_help_text();

// The speeds the keys step through: halving and doubling between these bounds.
inline constexpr double kMinSpeed = 0.25;
inline constexpr double kMaxSpeed = 4.0;
double slower(double speed);
double faster(double speed);

// A speed as --speed and the page's ?speed= give it: a number from 0.25 to 4 in digits with
// at most one point ("1.5", "0.25", "2").
std::optional<double> parse_speed(std::string_view text);

// "2×", "0.25×", "1.5×".
std::string speed_text(double speed);

// "torus 0:31 / 1:43": the scene in progress at tick, its time and the run's length; then
// " · 2×" at a speed other than 1, and " · tick 570 (paused)" while paused.
std::string watch_status(const demo::Timeline& timeline, std::uint64_t tick, bool paused,
                         double speed = 1.0);

// The window's title: "vortex — torus 0:31 / 1:43 · tick 570 (paused)".
std::string window_title(const demo::Timeline& timeline, std::uint64_t tick, bool paused,
                         double speed = 1.0);

// What the on-screen display says after each event.
// A seek that landed at tick: "+5 s · torus 0:36", "-1 min · spiral 0:04", "30 % · face
// 0:31", "next scene · torus 0:26", "tick 571 · torus 0:31" for a step, "torus 0:31" for a
// tick chosen on a timeline or in a link.
std::string seek_osd_text(const demo::SeekRequest& request, std::uint64_t tick,
                          const demo::Timeline& timeline);
// "paused · tick 570", "playing".
std::string pause_osd_text(bool paused, std::uint64_t tick);
// "speed 2×".
std::string speed_osd_text(double speed);
// "full screen", "window".
std::string fullscreen_osd_text(bool fullscreen);
// "look: crt", "look: sharp", "look: auto (crt)" (what auto shows at the picture's size).
std::string look_osd_text(gfx::Look look, bool crt_shown);
// "screenshot saved: PATH".
std::string screenshot_osd_text(const std::string& path);
// What stays on the display while paused: "‖ 0:31".
std::string pause_mark_text(std::uint64_t tick);

}  // namespace vortex::platform
