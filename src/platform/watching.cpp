/*
 * Turns a key press into one action of the player, and builds the texts that answer it on the
 * display, in the status and in the title. A press runs through players(), an ordered list of
 * tests in which the first match wins; player_action() then settles what is left, as ignored while
 * paused or as the demo's. release_reaches_demo() asks the same rules, so the keys are listed
 * once. Nothing here keeps state: pause, speed, full screen and tick come from the caller, and new
 * speeds and texts go back to it.
 */
#include "platform/watching.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "demo/sequence.h"
#include "services/moment.h"

namespace vortex::platform {

namespace {

// Set-1 make codes of the keys, on the extended keys for the cursor block.
constexpr PcKey kEscape{0x01, false};
constexpr PcKey kSpace{0x39, false};
constexpr PcKey kEnter{0x1C, false};
constexpr PcKey kBackspace{0x0E, false};
constexpr PcKey kF1{0x3B, false};
constexpr PcKey kF11{0x57, false};
constexpr PcKey kF12{0x58, false};
constexpr PcKey kLeft{0x4B, true};
constexpr PcKey kRight{0x4D, true};
constexpr PcKey kUp{0x48, true};
constexpr PcKey kDown{0x50, true};
constexpr PcKey kPageUp{0x49, true};
constexpr PcKey kPageDown{0x51, true};
constexpr PcKey kHome{0x47, true};
// The keys that print these characters on a US layout, for a host that knows no character.
constexpr PcKey kKeyK{0x25, false};
constexpr PcKey kKeyP{0x19, false};
constexpr PcKey kKeyF{0x21, false};
constexpr PcKey kKeyQ{0x10, false};
constexpr PcKey kKeyC{0x2E, false};
constexpr PcKey kPeriod{0x34, false};
constexpr PcKey kComma{0x33, false};
constexpr PcKey kBracketLeft{0x1A, false};
constexpr PcKey kBracketRight{0x1B, false};
constexpr PcKey kSlash{0x35, false};
// Digit 1 to 9, then 0, along the top row.
constexpr std::uint8_t kDigit1 = 0x02;
constexpr std::uint8_t kDigit0 = 0x0B;

// The key printing c: by the layout's character when the host knows it, else by position.
bool prints(const WatchKey& key, char32_t c, PcKey us_position) {
  // A known character settles it either way: where the layout prints 'a' at kKeyQ's position, that
  // key is not 'q'. An empty key.key equals no position.
  if (key.character != 0) return key.character == c;
  return key.key == us_position;
}

// The digit of a key: by its character, or by its place on the top row whatever the layout
// prints there (so that a layout with digits on Shift still has them).
std::optional<int> digit_of(const WatchKey& key) {
  if (key.character >= '0' && key.character <= '9') return static_cast<int>(key.character - '0');
  if (key.key && !key.key->extended && key.key->make_code >= kDigit1 &&
      key.key->make_code <= kDigit0) {
    // Make code 0x02 gives 1, and 0x0B gives 10 % 10 = 0.
    return (key.key->make_code - kDigit1 + 1) % 10;
  }
  return std::nullopt;
}

// ticks holds what the command needs: a distance for back_by and forward_by, the digit for
// to_tenth, and 0 where the command says it all.
PlayerAction seek(demo::Command command, std::uint64_t ticks = 0) {
  return {PlayerAct::seek, demo::SeekRequest{command, ticks}};
}

// A toggle acts on the press, not on the repeats of a key held down.
PlayerAction toggle(PlayerAct act, bool repeat) {
  return {repeat ? PlayerAct::ignore : act, {}};
}

// The player's action for a key, or none when the key is not the player's.
std::optional<PlayerAction> players(const WatchKey& key, bool paused, bool fullscreen) {
  using demo::Command;
  // Escape with a modifier, or outside full screen, matches nothing in this function and is left
  // to player_action().
  if (fullscreen && key.key == kEscape && !key.shift && !key.ctrl && !key.alt) {
    return toggle(PlayerAct::toggle_fullscreen, key.repeat);
  }
  // Tested ahead of the Ctrl and Alt check, so this key toggles pause whatever modifiers are held.
  if (key.pause_key) return toggle(PlayerAct::toggle_pause, key.repeat);
  if (key.alt && !key.ctrl && key.key == kEnter) {
    return toggle(PlayerAct::toggle_fullscreen, key.repeat);
  }
  // Alt+Enter has to be matched before this line. The tests below can take it that neither Ctrl
  // nor Alt is down; Shift still gets through.
  if (key.ctrl || key.alt) return std::nullopt;
  if (key.key == kSpace || prints(key, 'k', kKeyK) || prints(key, 'p', kKeyP)) {
    return toggle(PlayerAct::toggle_pause, key.repeat);
  }
  if (key.key == kF11 || prints(key, 'f', kKeyF)) {
    return toggle(PlayerAct::toggle_fullscreen, key.repeat);
  }
  if (key.key == kF12) return toggle(PlayerAct::screenshot, key.repeat);
  if (key.key == kF1 || key.character == '?' || (key.shift && prints(key, '/', kSlash))) {
    return toggle(PlayerAct::toggle_keys, key.repeat);
  }
  if (prints(key, 'q', kKeyQ)) return toggle(PlayerAct::quit, key.repeat);
  if (prints(key, 'c', kKeyC)) return toggle(PlayerAct::next_look, key.repeat);
  // Seeks do not go through toggle(), so a held key seeks again on each repeat.
  if (key.key == kLeft)
    return seek(Command::back_by, key.shift ? kShortSeekTicks : demo::kSeekTicks);
  if (key.key == kRight) {
    return seek(Command::forward_by, key.shift ? kShortSeekTicks : demo::kSeekTicks);
  }
  if (key.key == kUp) return seek(Command::forward_by, kLongSeekTicks);
  if (key.key == kDown) return seek(Command::back_by, kLongSeekTicks);
  if (key.key == kPageUp) return seek(Command::previous_scene);
  if (key.key == kPageDown) return seek(Command::next_scene);
  if (key.key == kHome) return seek(Command::start);
  // Comes after the letters and '?', so a top-row key printing one of those does that action and
  // not its digit's.
  if (const std::optional<int> digit = digit_of(key)) {
    return seek(Command::to_tenth, static_cast<std::uint64_t>(*digit));
  }
  if (prints(key, '[', kBracketLeft)) return toggle(PlayerAct::slower, key.repeat);
  if (prints(key, ']', kBracketRight)) return toggle(PlayerAct::faster, key.repeat);
  if (key.key == kBackspace) return toggle(PlayerAct::normal_speed, key.repeat);
  // Playing, '.' and ',' are keys like any other.
  if (paused && prints(key, '.', kPeriod)) return seek(Command::step_forward);
  if (paused && prints(key, ',', kComma)) return seek(Command::step_back);
  return std::nullopt;
}

std::string scene_and_time(const demo::Timeline& timeline, std::uint64_t tick) {
  return std::string(demo::scene_name(timeline.scene_at(tick))) + ' ' + services::clock_text(tick);
}

constexpr const char* kDot = " \u00b7 ";

}  // namespace

char32_t layout_character(char32_t code_point) {
  // Refuses the controls up to the space, DEL and 0x80 to 0x9F, the surrogates and values past
  // Unicode's last code point. With 0, prints() falls back on the key's position.
  if (code_point <= U' ' || (code_point >= 0x7F && code_point < 0xA0) || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point < 0xE000)) {
    return 0;
  }
  if (code_point >= U'A' && code_point <= U'Z') return code_point - U'A' + U'a';
  return code_point;
}

PlayerAction player_action(const WatchKey& key, bool paused, bool fullscreen) {
  if (const std::optional<PlayerAction> action = players(key, paused, fullscreen)) return *action;
  // A key the PC lacks has an empty key.key, which differs from kEscape, so it is ignored here
  // too.
  if (paused && key.key != kEscape) return {PlayerAct::ignore, {}};
  return {PlayerAct::demo, {}};
}

bool release_reaches_demo(const WatchKey& key, bool paused) {
  WatchKey press = key;
  press.repeat = false;
  // Full screen is left at its default of false, so a plain Escape counts as the demo's here
  // whatever the window shows.
  return player_action(press, paused).act == PlayerAct::demo;
}

std::string key_help_text() {
  std::size_t column = 0;
  // The widest entry sets the column, so the subtraction below cannot wrap and at least two spaces
  // follow the keys. "Shift+Left/Right" makes it 16, and "Home" then gets 16 + 2 - 4 = 14 spaces.
  for (const KeyHelpRow& row : kKeyHelp) column = std::max(column, row.keys.size());
  std::string text = "keys (? or F1 to hide)";
  for (const KeyHelpRow& row : kKeyHelp) {
    text += '\n';
    text += row.keys;
    text.append(column + 2 - row.keys.size(), ' ');
    text += row.effect;
  }
  return text;
}

double slower(double speed) {
  // The bound can break the doubling series: 1.5 goes to 0.75, 0.375 and then 0.25, from where
  // faster() gives 0.5, 1 and 2.
  return std::max(kMinSpeed, speed / 2);
}

double faster(double speed) {
  return std::min(kMaxSpeed, speed * 2);
}

std::optional<double> parse_speed(std::string_view text) {
  // Digits with at most one point: no sign, exponent, hexadecimal, "inf" or "nan".
  if (text.empty() || text.size() > 16) return std::nullopt;
  int points = 0;
  for (const char c : text) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  if (points > 1 || text == ".") return std::nullopt;
  // strtod needs a terminating NUL, which a string_view does not promise, hence the copy. The loop
  // has vetted each character, so no end pointer is needed.
  const double speed = std::strtod(std::string(text).c_str(), nullptr);
  // Both bounds are accepted: "0.25" and "4" pass, while "0" and "5" give none.
  if (!(speed >= kMinSpeed && speed <= kMaxSpeed)) return std::nullopt;
  return speed;
}

std::string speed_text(double speed) {
  char text[32];
  // %g drops trailing zeros, so 2.0 reads "2" and 0.375 stays "0.375".
  std::snprintf(text, sizeof text, "%g\u00d7", speed);
  return text;
}

std::string watch_status(const demo::Timeline& timeline, std::uint64_t tick, bool paused,
                         double speed) {
  std::string status = scene_and_time(timeline, tick) + " / " + services::clock_text(timeline.end);
  // Comparing exactly works for the keys' steps: halving and doubling 1.0 between the bounds loses
  // no bits, so coming back gives 1.0 again.
  if (speed != 1.0) status += kDot + speed_text(speed);
  if (paused) status += kDot + std::string("tick ") + std::to_string(tick) + " (paused)";
  return status;
}

std::string window_title(const demo::Timeline& timeline, std::uint64_t tick, bool paused,
                         double speed) {
  return "vortex \u2014 " + watch_status(timeline, tick, paused, speed);
}

std::string seek_osd_text(const demo::SeekRequest& request, std::uint64_t tick,
                          const demo::Timeline& timeline) {
  using demo::Command;
  const std::string where = scene_and_time(timeline, tick);
  const auto distance = [](char sign, std::uint64_t ticks) {
    // The named distances are matched by their exact tick counts and shown in rounded units;
    // another distance is shown as a count, such as "1 tick" or "40 ticks".
    const std::string size = ticks == kShortSeekTicks  ? "1 s"
                             : ticks == kLongSeekTicks ? "1 min"
                             : ticks == demo::kSeekTicks
                                 ? "5 s"
                                 : std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks");
    return sign + size;
  };
  switch (request.command) {
    case Command::back:
      // back and forward have a fixed distance, so request.tick is not read for them, unlike for
      // back_by and forward_by.
      return distance('-', demo::kSeekTicks) + kDot + where;
    case Command::forward:
      return distance('+', demo::kSeekTicks) + kDot + where;
    case Command::back_by:
      return distance('-', request.tick) + kDot + where;
    case Command::forward_by:
      return distance('+', request.tick) + kDot + where;
    case Command::to_tenth:
      // Digit 3 gives "30 %"; anything above 9 is shown as "90 %".
      return std::to_string(std::min<std::uint64_t>(request.tick, 9) * 10) + " %" + kDot + where;
    case Command::previous_scene:
      return "scene start" + std::string(kDot) + where;
    case Command::next_scene:
      return "next scene" + std::string(kDot) + where;
    case Command::start:
      return "start" + std::string(kDot) + where;
    case Command::step_back:
    case Command::step_forward:
      return "tick " + std::to_string(tick) + kDot + where;
    case Command::to_tick:
      return where;
  }
  // Reached only by a value that is none of the cases. With no default in the switch, a compiler
  // can warn when a new command lacks its text.
  return where;
}

std::string pause_osd_text(bool paused, std::uint64_t tick) {
  return paused ? "paused" + std::string(kDot) + "tick " + std::to_string(tick) : "playing";
}

std::string speed_osd_text(double speed) {
  return "speed " + speed_text(speed);
}

std::string fullscreen_osd_text(bool fullscreen) {
  return fullscreen ? "full screen" : "window";
}

std::string look_osd_text(gfx::Look look, bool crt_shown) {
  const std::string name(gfx::look_name(look));
  // Only the automatic look depends on crt_shown; a look chosen outright is named alone.
  if (look != gfx::Look::automatic) return "look: " + name;
  return "look: " + name + " (" +
         std::string(gfx::look_name(crt_shown ? gfx::Look::crt : gfx::Look::sharp)) + ")";
}

std::string screenshot_osd_text(const std::string& path) {
  return "screenshot saved: " + path;
}

std::string pause_mark_text(std::uint64_t tick) {
  return "\u2016 " + services::clock_text(tick);
}

}  // namespace vortex::platform
