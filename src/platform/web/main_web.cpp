// vortex in the browser: reads the page's query, plays the demo on the canvas, and tells the
// page how the run ended ("ended", "stopped" or "failed").
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "demo/run.h"
#include "demo/sequence.h"
#include "platform/watching.h"
#include "platform/web/page_options.h"
#include "platform/web/web_host.h"
#include "services/moment.h"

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

// clang-format off
EM_JS(void, report_run_over, (const char* kind, double tick, const char* message), {
  if (Module["onRunOver"]) Module["onRunOver"](UTF8ToString(kind), tick, UTF8ToString(message));
});
// clang-format on

void report(const char* kind, std::uint64_t tick, const std::string& message) {
  report_run_over(kind, static_cast<double>(tick), message.c_str());
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* vortex_key_code_buffer() {
  return g_key_code;
}

EMSCRIPTEN_KEEPALIVE int vortex_key_code_size() {
  return kKeyCodeSize;
}

// Returns 1 when the key was trapped.
EMSCRIPTEN_KEEPALIVE int vortex_key_event(int pressed, int repeat, int dom_modifiers) {
  if (!g_host) return 0;
  g_key_code[kKeyCodeSize - 1] = '\0';
  return g_host->key_event(g_key_code, pressed != 0, repeat != 0, dom_modifiers) ? 1 : 0;
}

// The tick in progress, for the page's status.
EMSCRIPTEN_KEEPALIVE double vortex_tick() {
  return g_host ? static_cast<double>(g_host->ticks_now()) : 0.0;
}

// The page's controls: pause, seek to a tick, and what the timeline and status show. Seeks
// act at the next pass of a wait, within a tick; the timeline is known once the run has
// saved its states (vortex_run_end() is 0 until then).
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

EMSCRIPTEN_KEEPALIVE double vortex_scene_start(int scene) {
  if (!g_host || !g_host->timeline() || scene < 1 || scene > vortex::demo::kSceneCount) return 0;
  return static_cast<double>(g_host->timeline()->scene_starts[static_cast<std::size_t>(scene - 1)]);
}

EMSCRIPTEN_KEEPALIVE double vortex_run_end() {
  return g_host && g_host->timeline() ? static_cast<double>(g_host->timeline()->end) : 0.0;
}

// "torus 0:31 (paused)".
EMSCRIPTEN_KEEPALIVE const char* vortex_status() {
  if (!g_host || !g_host->timeline()) return "";
  return reply(
      vortex::platform::watch_status(*g_host->timeline(), g_host->ticks_now(), g_host->paused()));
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
  const platform::web::PageOptionsResult parsed =
      platform::web::parse_page_query(argc > 1 ? argv[1] : "");
  if (!parsed.error.empty()) {
    report("failed", 0, "vortex: " + parsed.error);
    return 1;
  }
  g_host = std::make_unique<WebHost>(parsed.options);
  // A link's moment opens the page there; the virtual clock plays the whole run as it is.
  const std::optional<std::uint64_t> moment =
      platform::web::parse_page_moment(argc > 2 ? argv[2] : "");
  auto run = parsed.options.virtual_clock
                 ? std::make_unique<demo::Run>(*g_host)
                 : std::make_unique<demo::Run>(
                       *g_host, moment ? demo::SeekTarget{std::min(*moment, demo::kRunTicks - 1), 0}
                                       : demo::SeekTarget{0, 1});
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
      report("stopped", g_host->ticks_now(), "");
      break;
    default:
      report("failed", g_host->ticks_now(), outcome.line());
      break;
  }
  return outcome.exit_status();
}
