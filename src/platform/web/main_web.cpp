// vortex in the browser: reads the page's query, plays the demo on the canvas, and tells the
// page how the run ended ("ended", "stopped" or "failed").
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>

#include "demo/run.h"
#include "platform/web/page_options.h"
#include "platform/web/web_host.h"

namespace {

using vortex::platform::web::WebHost;

// The host outlives the run so that late key events find it finished rather than gone.
std::unique_ptr<WebHost> g_host;

// The page writes the event's KeyboardEvent.code here, NUL-terminated, before the call.
constexpr int kKeyCodeSize = 32;
char g_key_code[kKeyCodeSize];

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
  auto run = std::make_unique<demo::Run>(*g_host);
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
