// vortex in the browser: reads the page's query, plays the demo on the canvas, and tells the
// page how the run ended ("ended", "stopped" or "failed"). The same module, in the page's
// worker, saves the states that make the seeks quick (vortex_record_states) while the page's
// own instance plays from its first picture on.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/checkpoint.h"
#include "demo/run.h"
#include "demo/sequence.h"
#include "gfx/crt_look.h"
#include "platform/headless_host.h"
#include "platform/osd.h"
#include "platform/watching.h"
#include "platform/web/page_options.h"
#include "platform/web/shot_png.h"
#include "platform/web/web_host.h"
#include "services/crc32.h"
#include "services/moment.h"
#include "services/ticks.h"

namespace {

using vortex::platform::web::WebHost;

// The host outlives the run so that late key events find it finished rather than gone.
std::unique_ptr<WebHost> g_host;

// The page writes the event's KeyboardEvent.code here, NUL-terminated, before the call.
constexpr int kKeyCodeSize = 32;
char g_key_code[kKeyCodeSize];

// Text the page hands over (a link's moment), NUL-terminated, and text handed back.
constexpr int kTextSize = 64;
char g_text[kTextSize];
std::string g_reply;

const char* reply(std::string text) {
  g_reply = std::move(text);
  return g_reply.c_str();
}

// The states the seeks start from, as the worker sends them; the page may add them before
// main runs.
vortex::demo::CheckpointTable& states() {
  static vortex::demo::CheckpointTable table = vortex::demo::CheckpointTable::starting();
  return table;
}
// A state from the worker, written here by the page before vortex_add_state.
vortex::demo::Checkpoint g_incoming_state;

// The screenshot being made: the screen on show, its rows for the page to compress, the
// compressed rows the page hands back and the file made of them.
struct Shot {
  vortex::gfx::Screen screen;
  std::uint64_t tick = 0;
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> compressed;
  std::vector<std::uint8_t> file;
};
Shot g_shot;

// The page's query, as the page hands it over once (location.search), and what it says.
std::string g_query;
vortex::platform::web::PageOptionsResult g_page = vortex::platform::web::parse_page_query("");
std::optional<std::string> g_query_value;

// clang-format off
EM_JS(void, post_saved_state, (const void* bytes, int size), {
  Module["onSavedState"](HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, post_states_done, (double end), {
  Module["onStatesDone"](end);
});
EM_JS(void, report_run_over, (const char* kind, double tick, const char* message), {
  if (Module["onRunOver"]) Module["onRunOver"](UTF8ToString(kind), tick, UTF8ToString(message));
});
EM_JS(void, post_trace_wait, (int kind, double ticks, double pixels_crc, double palette_crc), {
  Module["onTraceWait"](kind, ticks, pixels_crc, palette_crc);
});
EM_JS(void, post_trace_end, (double ticks, double pixels_crc, double palette_crc), {
  Module["onTraceEnd"](ticks, pixels_crc, palette_crc);
});
// clang-format on

// The CRC-32 of a screen's pixels and of its palette, as the frame trace gives them.
double pixels_crc(const vortex::gfx::Screen& screen) {
  return vortex::services::crc32(screen.pixels);
}

double palette_crc(const vortex::gfx::Screen& screen) {
  return vortex::services::crc32(
      std::span<const std::uint8_t>(screen.palette.entries[0].data(), 256 * 3));
}

// Each wait of a run, with its screen's checksums, for the page's module's trace.
class TracePoster final : public vortex::services::WaitObserver {
 public:
  void on_wait(vortex::services::WaitKind kind, std::uint64_t ticks,
               const vortex::gfx::Screen& screen) override {
    post_trace_wait(static_cast<int>(kind), static_cast<double>(ticks), pixels_crc(screen),
                    palette_crc(screen));
  }
};

void report(const char* kind, std::uint64_t tick, const std::string& message) {
  report_run_over(kind, static_cast<double>(tick), message.c_str());
}

}  // namespace

extern "C" {

// The page's query: the page writes location.search into a buffer of the size it asks for,
// then has it read; the module's run and the page's script both go by what this read found
// (platform/web/page_options.h: the last value of a key counts, percent-decoded).
EMSCRIPTEN_KEEPALIVE char* vortex_query_buffer(int size) {
  g_query.assign(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
  return g_query.data();
}

EMSCRIPTEN_KEEPALIVE void vortex_read_query() {
  g_page = vortex::platform::web::parse_page_query(g_query.c_str());
}

// What the read found: the one-line error ("" when the query is sound), the virtual clock,
// the stop tick (-1 for none), and any key's value (the key in the text buffer; null when the
// key is not there).
EMSCRIPTEN_KEEPALIVE const char* vortex_query_error() {
  return g_page.error.c_str();
}

EMSCRIPTEN_KEEPALIVE int vortex_query_virtual() {
  return g_page.options.virtual_clock ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double vortex_query_stop() {
  return g_page.options.stop_tick ? static_cast<double>(*g_page.options.stop_tick) : -1.0;
}

EMSCRIPTEN_KEEPALIVE const char* vortex_query_value() {
  g_text[kTextSize - 1] = '\0';
  g_query_value = vortex::platform::web::page_query_value(g_query.c_str(), g_text);
  return g_query_value ? g_query_value->c_str() : nullptr;
}

// The whole run on the virtual clock, each wait and the end told to the module's onTraceWait
// and onTraceEnd with the CRC-32 of the screen's pixels and palette: the trace of the program's
// --trace, which web/test/whole_trace.mjs prints. Returns the run's exit status.
EMSCRIPTEN_KEEPALIVE int vortex_whole_trace() {
  vortex::platform::HeadlessHost host;
  vortex::demo::Run run(host);
  TracePoster poster;
  run.observe(&poster);
  const vortex::demo::RunOutcome outcome = run.play();
  run.observe(nullptr);
  post_trace_end(static_cast<double>(host.tick_count()), pixels_crc(run.screen),
                 palette_crc(run.screen));
  return outcome.exit_status();
}

EMSCRIPTEN_KEEPALIVE char* vortex_key_code_buffer() {
  return g_key_code;
}

EMSCRIPTEN_KEEPALIVE int vortex_key_code_size() {
  return kKeyCodeSize;
}

// The event's KeyboardEvent.code is in the key code buffer, its KeyboardEvent.key in the text
// buffer. Returns 0 when the browser may keep the key, 1 when the page keeps it from the
// browser, 2 when the page is also to switch full screen, 3 to take a screenshot, 4 to show or
// hide the keys over the picture.
EMSCRIPTEN_KEEPALIVE int vortex_key_event(int pressed, int repeat, int dom_modifiers) {
  if (!g_host) return 0;
  g_key_code[kKeyCodeSize - 1] = '\0';
  g_text[kTextSize - 1] = '\0';
  return static_cast<int>(
      g_host->key_event(g_key_code, g_text, pressed != 0, repeat != 0, dom_modifiers));
}

// The on-screen display, which the page lays over the canvas: a version that changes with
// each event, how much of it shows now (0 to 1), and its layer for a picture of the given
// size in device pixels, as RGBA rows (platform/osd.h).
EMSCRIPTEN_KEEPALIVE double vortex_osd_version() {
  return g_host ? static_cast<double>(g_host->osd().version()) : 0.0;
}

EMSCRIPTEN_KEEPALIVE double vortex_osd_opacity() {
  return g_host ? g_host->osd_opacity() : 0.0;
}

struct OsdPicture {
  vortex::platform::OsdLayer layer;
  std::vector<std::uint8_t> rgba;
};
OsdPicture g_osd;

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vortex_osd_layer(int picture_width, int picture_height) {
  using namespace vortex::platform;
  if (!g_host) return nullptr;
  const std::string characters = osd_characters(g_host->osd().text());
  const int scale = osd_scale(picture_width, picture_height, characters.size());
  g_osd.layer = draw_osd(osd_fit(characters, picture_width, scale), scale);
  g_osd.rgba.resize(g_osd.layer.argb.size() * 4);
  for (std::size_t i = 0; i < g_osd.layer.argb.size(); ++i) {
    const std::uint32_t p = g_osd.layer.argb[i];
    g_osd.rgba[4 * i] = static_cast<std::uint8_t>(p >> 16);
    g_osd.rgba[4 * i + 1] = static_cast<std::uint8_t>(p >> 8);
    g_osd.rgba[4 * i + 2] = static_cast<std::uint8_t>(p);
    g_osd.rgba[4 * i + 3] = static_cast<std::uint8_t>(p >> 24);
  }
  return g_osd.rgba.data();
}

EMSCRIPTEN_KEEPALIVE int vortex_osd_width() {
  return g_osd.layer.width;
}

EMSCRIPTEN_KEEPALIVE int vortex_osd_height() {
  return g_osd.layer.height;
}

EMSCRIPTEN_KEEPALIVE int vortex_osd_margin() {
  return vortex::platform::osd_margin(g_osd.layer.scale);
}

// What the page did, for the display to say: full screen switched on (1) or off (0), and a
// screenshot saved under the name in the text buffer.
EMSCRIPTEN_KEEPALIVE void vortex_note_fullscreen(int on) {
  if (g_host) g_host->say(vortex::platform::fullscreen_osd_text(on != 0));
}

EMSCRIPTEN_KEEPALIVE void vortex_note_screenshot() {
  g_text[kTextSize - 1] = '\0';
  if (g_host) g_host->say(vortex::platform::screenshot_osd_text(g_text));
}

// The monitor's look (gfx/crt_look.h): the look the query asks for (0 auto, 1 crt, 2 sharp),
// the one after it for the look key and button, whether it shows on a picture of a height in
// device pixels, and the picture on show in it at a size, as RGBA rows for the page's canvas:
// the window's own function, so the page's look is the window's pixel for pixel.
EMSCRIPTEN_KEEPALIVE int vortex_query_look() {
  return static_cast<int>(g_page.options.look);
}

EMSCRIPTEN_KEEPALIVE int vortex_next_look(int look) {
  return static_cast<int>(vortex::gfx::next_look(static_cast<vortex::gfx::Look>(look)));
}

EMSCRIPTEN_KEEPALIVE int vortex_shows_crt(int look, int height) {
  return vortex::gfx::shows_crt(static_cast<vortex::gfx::Look>(look), height) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vortex_note_look(int look, int crt_shown) {
  const auto which = static_cast<vortex::gfx::Look>(look);
  if (g_host) g_host->say(vortex::platform::look_osd_text(which, crt_shown != 0));
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vortex_look_rgba(int width, int height) {
  static vortex::gfx::CrtLook look;
  static std::vector<std::uint32_t> argb;
  static std::vector<std::uint8_t> rgba;
  if (!g_host || width < 1 || height < 1) return nullptr;
  if (!(look.size() == vortex::gfx::Size{width, height})) look.resize({width, height});
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  argb.resize(count);
  rgba.resize(count * 4);
  look.render(g_host->shown(), argb.data(), width);
  for (std::size_t i = 0; i < count; ++i) {
    rgba[4 * i] = static_cast<std::uint8_t>(argb[i] >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(argb[i]);
    rgba[4 * i + 3] = 255;
  }
  return rgba.data();
}

// The tick in progress, for the page's status.
EMSCRIPTEN_KEEPALIVE double vortex_tick() {
  return g_host ? static_cast<double>(g_host->ticks_now()) : 0.0;
}

// The player's keys as the key help over the picture lists them (platform/watching.h): how
// many rows, each one's keys and what they do; and what stays on the picture while paused.
EMSCRIPTEN_KEEPALIVE int vortex_key_help_rows() {
  return static_cast<int>(std::size(vortex::platform::kKeyHelp));
}

EMSCRIPTEN_KEEPALIVE const char* vortex_key_help_keys(int row) {
  if (row < 0 || row >= vortex_key_help_rows()) return "";
  return reply(std::string(vortex::platform::kKeyHelp[static_cast<std::size_t>(row)].keys));
}

EMSCRIPTEN_KEEPALIVE const char* vortex_key_help_effect(int row) {
  if (row < 0 || row >= vortex_key_help_rows()) return "";
  return reply(std::string(vortex::platform::kKeyHelp[static_cast<std::size_t>(row)].effect));
}

EMSCRIPTEN_KEEPALIVE const char* vortex_pause_mark_text(double tick) {
  return reply(vortex::platform::pause_mark_text(static_cast<std::uint64_t>(tick < 0 ? 0 : tick)));
}

// The speed of the run's clock (1 normal), and ticks as seconds of the run and back, for the
// system's media controls.
EMSCRIPTEN_KEEPALIVE double vortex_speed() {
  return g_host ? g_host->speed() : 1.0;
}

EMSCRIPTEN_KEEPALIVE double vortex_tick_seconds(double tick) {
  return vortex::services::tick_seconds(static_cast<std::uint64_t>(tick < 0 ? 0 : tick));
}

// The tick in progress at a time of the run, in seconds.
EMSCRIPTEN_KEEPALIVE double vortex_tick_at_seconds(double seconds) {
  return static_cast<double>(vortex::services::ticks_at_ms(seconds < 0 ? 0 : seconds * 1000));
}

// The page's controls: pause, seek to a tick, and what the timeline and status show. Seeks
// act at the next pass of a wait, within a tick; the timeline (the scenes' starts and the
// run's end) is the scene table's from the start.
EMSCRIPTEN_KEEPALIVE void vortex_toggle_pause() {
  if (g_host && !g_host->options().virtual_clock) g_host->toggle_pause();
}

EMSCRIPTEN_KEEPALIVE int vortex_paused() {
  return g_host && g_host->paused() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vortex_seek(double tick) {
  if (g_host && tick >= 0) {
    g_host->request({vortex::demo::Command::to_tick, static_cast<std::uint64_t>(tick)});
  }
}

EMSCRIPTEN_KEEPALIVE int vortex_scene_count() {
  return vortex::demo::kSceneCount;
}

EMSCRIPTEN_KEEPALIVE const char* vortex_scene_name(int scene) {
  if (scene < 1 || scene > vortex::demo::kSceneCount) return "";
  return reply(std::string(vortex::demo::scene_name(scene)));
}

// Where a scene begins.
EMSCRIPTEN_KEEPALIVE double vortex_scene_start(int scene) {
  if (scene < 1 || scene > vortex::demo::kSceneCount) return 0;
  return static_cast<double>(states().timeline().scene_starts[static_cast<std::size_t>(scene - 1)]);
}

EMSCRIPTEN_KEEPALIVE double vortex_run_end() {
  return static_cast<double>(states().timeline().end);
}

// The scene in progress at a tick, 1 to 8.
EMSCRIPTEN_KEEPALIVE int vortex_scene_at(double tick) {
  return states().timeline().scene_at(static_cast<std::uint64_t>(tick < 0 ? 0 : tick));
}

// "torus 0:31 / 1:43 · tick 570 (paused)".
EMSCRIPTEN_KEEPALIVE const char* vortex_status() {
  if (!g_host) return "";
  return reply(vortex::platform::watch_status(states().timeline(), g_host->ticks_now(),
                                              g_host->paused(), g_host->speed()));
}

// The worker's part: one unseen whole run on the virtual clock, each state posted to the page
// as it is saved, then the end of the run.
EMSCRIPTEN_KEEPALIVE void vortex_record_states() {
  const vortex::demo::CheckpointTable table = vortex::demo::CheckpointTable::record(
      [](const vortex::demo::Checkpoint& c) { post_saved_state(&c, sizeof c); });
  post_states_done(static_cast<double>(table.timeline().end));
}

// The page's part: each state the worker posted, written into the buffer, then added.
EMSCRIPTEN_KEEPALIVE void* vortex_state_buffer() {
  return &g_incoming_state;
}

EMSCRIPTEN_KEEPALIVE int vortex_state_size() {
  return static_cast<int>(sizeof g_incoming_state);
}

EMSCRIPTEN_KEEPALIVE void vortex_add_state() {
  states().add(g_incoming_state);
}

EMSCRIPTEN_KEEPALIVE void vortex_states_done(double end) {
  states().finish(static_cast<std::uint64_t>(end));
}

EMSCRIPTEN_KEEPALIVE int vortex_states_complete() {
  return states().complete() ? 1 : 0;
}

// The states there are, for the benchmark: how many, and each one's tick and scene.
EMSCRIPTEN_KEEPALIVE int vortex_state_count() {
  return static_cast<int>(states().checkpoints().size());
}

EMSCRIPTEN_KEEPALIVE double vortex_state_tick(int i) {
  if (i < 0 || i >= vortex_state_count()) return 0;
  return static_cast<double>(states().checkpoints()[static_cast<std::size_t>(i)].tick);
}

EMSCRIPTEN_KEEPALIVE int vortex_state_scene(int i) {
  if (i < 0 || i >= vortex_state_count()) return 0;
  return states().checkpoints()[static_cast<std::size_t>(i)].position.scene;
}

// The screenshot, F12's file: the rows of the screen on show (its tick kept for the name),
// which the page compresses into vortex_shot_buffer, then the file around them.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vortex_shot_rows() {
  if (!g_host) return nullptr;
  g_shot.screen = g_host->shown();
  g_shot.tick = g_host->ticks_now();
  g_shot.rows = vortex::platform::web::shot_rows(g_shot.screen);
  return g_shot.rows.data();
}

EMSCRIPTEN_KEEPALIVE int vortex_shot_rows_size() {
  return static_cast<int>(g_shot.rows.size());
}

EMSCRIPTEN_KEEPALIVE double vortex_shot_tick() {
  return static_cast<double>(g_shot.tick);
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* vortex_shot_buffer(int size) {
  g_shot.compressed.assign(static_cast<std::size_t>(size < 0 ? 0 : size), 0);
  return g_shot.compressed.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vortex_shot_file() {
  g_shot.file = vortex::platform::web::shot_png(g_shot.screen.palette.entries, g_shot.compressed);
  return g_shot.file.data();
}

EMSCRIPTEN_KEEPALIVE int vortex_shot_file_size() {
  return static_cast<int>(g_shot.file.size());
}

// The seek the text buffer names: "back", "forward" (5 s), "previous_scene", "next_scene",
// "start" (the focused timeline's keys).
EMSCRIPTEN_KEEPALIVE void vortex_command() {
  using vortex::demo::Command;
  static constexpr std::pair<std::string_view, Command> kCommands[] = {
      {"back", Command::back},
      {"forward", Command::forward},
      {"previous_scene", Command::previous_scene},
      {"next_scene", Command::next_scene},
      {"start", Command::start},
  };
  g_text[kTextSize - 1] = '\0';
  for (const auto& [name, command] : kCommands) {
    if (g_host && name == g_text) g_host->request({command, 0});
  }
}

// The time a tick begins, "0:31", and the tab's title, "vortex — torus 0:31 / 1:43 · tick 570
// (paused)".
EMSCRIPTEN_KEEPALIVE const char* vortex_clock_text(double tick) {
  return reply(vortex::services::clock_text(static_cast<std::uint64_t>(tick < 0 ? 0 : tick)));
}

EMSCRIPTEN_KEEPALIVE const char* vortex_title() {
  if (!g_host) return "vortex";
  return reply(vortex::platform::window_title(states().timeline(), g_host->ticks_now(),
                                              g_host->paused(), g_host->speed()));
}

// The moment of a tick for a link: "1:02.5".
EMSCRIPTEN_KEEPALIVE const char* vortex_moment_text(double tick) {
  return reply(vortex::services::moment_text(static_cast<std::uint64_t>(tick < 0 ? 0 : tick)));
}

EMSCRIPTEN_KEEPALIVE char* vortex_text_buffer() {
  return g_text;
}

EMSCRIPTEN_KEEPALIVE int vortex_text_size() {
  return kTextSize;
}

// The tick a link's fragment in the text buffer ("#t=1:02.5", "#tick=1139") names, or -1.
EMSCRIPTEN_KEEPALIVE double vortex_link_tick() {
  g_text[kTextSize - 1] = '\0';
  const std::optional<std::uint64_t> tick = vortex::platform::web::parse_page_moment(g_text);
  return tick ? static_cast<double>(*tick) : -1.0;
}
}

int main(int argc, char** argv) {
  using namespace vortex;
  const platform::web::PageOptionsResult& parsed = g_page;
  if (!parsed.error.empty()) {
    report("failed", 0, "vortex: " + parsed.error);
    return 1;
  }
  g_host = std::make_unique<WebHost>(parsed.options);
  // A link's moment opens the page there; the virtual clock plays the whole run as it is.
  const std::optional<std::uint64_t> moment =
      platform::web::parse_page_moment(argc > 1 ? argv[1] : "");
  auto run = parsed.options.virtual_clock
                 ? std::make_unique<demo::Run>(*g_host)
                 : std::make_unique<demo::Run>(
                       *g_host,
                       moment ? demo::SeekTarget{std::min(*moment, demo::kRunTicks - 1), 0}
                              : demo::SeekTarget{0, 1},
                       &states());
  const demo::RunOutcome outcome = run->play();
  g_host->finish();
  switch (outcome.end) {
    case demo::RunEnd::finished:
    case demo::RunEnd::escaped:
      // A stop beyond the end leaves the last screen, as a snapshot past the end does.
      if (parsed.options.stop_tick) g_host->present_if_changed(run->screen);
      report("ended", g_host->ticks_now(), "");
      break;
    case demo::RunEnd::host_stopped:
      // The picture left is the one on display during the stop's tick; the counter has left it.
      report("stopped", parsed.options.stop_tick.value_or(g_host->ticks_now()), "");
      break;
    default:
      report("failed", g_host->ticks_now(), outcome.line());
      break;
  }
  return outcome.exit_status();
}
