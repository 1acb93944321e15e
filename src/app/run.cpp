#include "app/run.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/progress_line.h"
#include "app/scene_timing.h"
#include "app/stop_signals.h"
#include "app/timing_probe.h"
#include "app/written_files.h"
#include "demo/checkpoint.h"
#include "demo/sequence.h"
#include "demo/state_recorder.h"
#include "export/export.h"
#include "export/export_span.h"
#include "export/frames_exporter.h"
#include "export/gif_exporter.h"
#include "export/output_file.h"
#include "export/png_schedule.h"
#include "export/screenshot.h"
#include "export/trace.h"
#include "export/video_chapters.h"
#include "export/video_module.h"
#include "services/printable.h"
#include "services/stop_request.h"
#include "services/ticks.h"

#ifdef VORTEX_HAVE_WINDOW
#include "app/window_module.h"
#include "platform/watching.h"
#endif

namespace vortex::app {

namespace {

// The ticks each scene takes in a whole run on the virtual clock, the yardstick of a
// real-time run: element scene - 1 holds the ticks of scene 1 to 8.
std::vector<std::uint64_t> headless_scene_ticks() {
  const demo::Timeline timeline = demo::scene_table_timeline();
  std::vector<std::uint64_t> ticks;
  for (int scene = 1; scene <= demo::kSceneCount; ++scene) {
    ticks.push_back(timeline.scene_ticks(scene));
  }
  return ticks;
}

// Plays the run and then, when the demo ended, the step after it (the exports finishing),
// timing each scene when asked, and prints the line of its outcome. The ticks a headless run
// gives each scene are found afterwards, so that the work neither delays nor disturbs the run
// that is timed.
int play_timed(const Options& options, demo::Run& run, demo::RunHooks hooks,
               const std::function<void()>& after, std::ostream& err) {
  if (!options.timing) return report(run.then(run.play(hooks), after), err);
  services::Host& host = run.runtime.host;
  TimingProbe probe(run.runtime.pacing.observer());
  run.observe(&probe);
  hooks.on_scene = [&probe, &host, on_scene = hooks.on_scene](int scene) {
    if (on_scene) on_scene(scene);
    probe.begin_scene(scene, host.tick_count());
  };
  const demo::RunOutcome played = run.play(hooks);
  probe.finish(host.tick_count());
  const int status = report(run.then(played, after), err);
  run.observe(probe.next());
  std::vector<SceneFigures> figures = probe.timing().scenes();
  attach_headless_ticks(figures, headless_scene_ticks());
  write_timing_report(err, figures);
  return status;
}

// Plays the demo again from the opening each time the finale ends (the first pass from the
// start), until it ends any other way; each pass sets the host's counter to the run's.
int play_looped(demo::SeekTarget start, demo::PlayerHost& host, demo::StateRecorder& states,
                std::ostream& err) {
  for (;; start = demo::kRunStart) {
    auto run = std::make_unique<demo::Run>(host, start, states);
    const demo::RunOutcome outcome = run->play();
    if (outcome.end != demo::RunEnd::finished) return report(outcome, err);
  }
}

// run on a recorder of the seek states: they are recorded from the first seek on (or from
// the start of a run that starts later than the opening), and serve every pass of a loop.
int play_watched(const Options& options, demo::PlayerHost& host, demo::StateRecorder& states,
                 std::ostream& err) {
  const demo::SeekTarget start = options.start_at.value_or(demo::kRunStart);
  if (options.loop) return play_looped(start, host, states, err);
  auto run = std::make_unique<demo::Run>(host, start, states);
  return play_timed(options, *run, {}, nullptr, err);
}

// Whether an export is written to the standard output ("-", /dev/stdout), which then carries
// nothing else.
bool exports_to_standard_output(const Options& options) {
  std::vector<std::string> paths{options.gif, options.video};
  for (const PngSnapshot& shot : options.png_at) paths.push_back(shot.file);
  for (const std::string& path : paths) {
    exporting::OutputTarget target;
    std::string reason;
    if (!path.empty() && exporting::find_output_target(path, &target, &reason) &&
        target.kind == exporting::OutputTarget::Kind::descriptor && target.fd == 1) {
      return true;
    }
  }
  return false;
}

// The exports the options ask for, in the order they are opened, fed and finished: the one
// place where an export joins the program.
void add_exports(const Options& options, std::ostream& out, exporting::ExportSet& exports,
                 const std::function<void(std::uint64_t)>& progress) {
  if (options.trace) exports.add(std::make_unique<exporting::TraceWriter>(out));
  if (!options.png_at.empty()) {
    std::vector<exporting::ScheduledPng> pictures;
    for (const PngSnapshot& shot : options.png_at) {
      pictures.push_back({shot.tick, shot.file, options.held_output(shot.file)});
    }
    exports.add(std::make_unique<exporting::PngSchedule>(std::move(pictures)));
  }
  // The GIF, the frames and the video hold the stretch asked for, the whole run by default.
  const auto add_stretch = [&](std::unique_ptr<exporting::Export> e) {
    if (options.span) e = std::make_unique<exporting::SpanExport>(std::move(e), *options.span);
    exports.add(std::move(e));
  };
  if (!options.gif.empty()) {
    const auto [width, height] = options.export_size.value_or(
        std::pair{exporting::kDefaultGifWidth, exporting::kDefaultGifHeight});
    auto gif = std::make_unique<exporting::GifExporter>(options.gif, width, height);
    gif->hold_target(options.held_output(options.gif));
    add_stretch(std::move(gif));
  }
  if (!options.frames.empty()) {
    add_stretch(std::make_unique<exporting::FramesExporter>(options.frames));
  }
  if (!options.video.empty()) {
    exporting::VideoSettings settings;
    settings.format = options.video_format.value_or(exporting::VideoFormat::mp4);
    if (options.export_size) std::tie(settings.width, settings.height) = *options.export_size;
    settings.fps = options.video_fps;
    settings.per_picture = options.video_vfr;
    settings.crt_look = gfx::shows_crt(options.video_look, settings.height);
    settings.chapters =
        exporting::scene_chapters(options.span.value_or(exporting::TickSpan{0, demo::kRunTicks}));
    const std::uint64_t from = options.span ? options.span->start : 0;
    std::function<void(std::uint64_t)> run_progress = nullptr;
    if (progress) run_progress = [progress, from](std::uint64_t t) { progress(from + t); };
    add_stretch(exporting::make_video_export(
        {options.video, settings, run_progress, options.held_output(options.video)}));
  }
}

}  // namespace

std::string headless_summary(std::uint64_t waits, std::uint64_t ticks) {
  char text[96];
  std::snprintf(text, sizeof text, "headless run: %llu waits, %llu ticks, %.2f s",
                static_cast<unsigned long long>(waits), static_cast<unsigned long long>(ticks),
                services::tick_seconds(ticks));
  return text;
}

int checked_output_status(int status, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out || status != 0) return status;
  // Its reader has gone: the broken pipe is a stop.
  if (services::stop_request() == SIGPIPE) {
    err << "vortex: stopped by SIGPIPE\n";
    return 128 + SIGPIPE;
  }
  err << "vortex: cannot write the standard output\n";
  return 1;
}

int report(const demo::RunOutcome& outcome, std::ostream& err) {
  const bool stopped = outcome.end == demo::RunEnd::signalled;
  if (const std::string line = outcome.line(); !line.empty() && (!stopped || claim_stop_line())) {
    err << line << std::endl;
  }
  return outcome.exit_status();
}

int run(const Options& options, demo::PlayerHost& host, std::ostream& /*out*/, std::ostream& err) {
  demo::StateRecorder states;
  return play_watched(options, host, states, err);
}

int run_headless(const Options& options, platform::HeadlessHost& host, std::ostream& out,
                 std::ostream& err) {
  auto run = std::make_unique<demo::Run>(host);
  return run_headless(options, host, *run, out, err);
}

int run_headless(const Options& options, platform::HeadlessHost& host, demo::Run& run,
                 std::ostream& out, std::ostream& err) {
  exporting::ExportSet exports;
  // The video takes a while: a progress line on a terminal.
  std::optional<ProgressLine> progress;
  if (!options.video.empty() && ProgressLine::is_terminal(stderr)) {
    progress.emplace(stderr, "video", demo::scene_table_timeline(),
                     options.span ? options.span->start : 0, options.span ? options.span->end : 0);
  }
  add_exports(options, out, exports,
              progress ? std::function<void(std::uint64_t)>(
                             [&progress](std::uint64_t t) { progress->update(t); })
                       : nullptr);
  // The run feeds the exports; once it has returned they finish and go in place.
  run.observe(&exports);
  int status = play_timed(
      options, run, {.before = [&exports] { exports.open(); }},
      [&] {
        exports.finish(run.runtime.host.tick_count(), run.screen);
        exports.commit();
      },
      err);
  run.observe(nullptr);
  if (progress) progress->clear();
  // A signal that came after the exports were in place still means no summary.
  if (const int signal = services::stop_request(); status == 0 && signal != 0) {
    status = report(demo::RunOutcome::stopped_by(signal), err);
  }
  if (status == 0) {
    // One line per export made; the run's summary when there is none to tell of.
    const std::vector<std::string> written = written_lines(options);
    for (const std::string& line : written) err << line << '\n';
    if (written.empty()) {
      const bool out_taken = options.trace || exports_to_standard_output(options);
      (out_taken ? err : out) << headless_summary(run.runtime.pacing.wait_calls(),
                                                  host.tick_count())
                              << '\n';
    }
  }
  return status;
}

#ifdef VORTEX_HAVE_WINDOW
int run_in_window(const Options& options, std::ostream& out, std::ostream& err) {
  // F12 writes into the screenshot directory and tells on out what it wrote, on err why not,
  // and on the picture the file's whole path.
  const auto take_screenshot = [&options, &out, &err](const gfx::Screen& shown,
                                                      std::uint64_t tick) -> std::string {
    std::string report;
    std::string picture;
    if (!exporting::write_screenshot(shown, tick,
                                     options.shot_size.value_or(exporting::kDefaultShotSize),
                                     options.screenshot_dir, &report, &picture)) {
      err << "vortex: " << services::printable(report) << '\n';
      return "screenshot failed: " + report;
    }
    out << services::printable(report) << std::endl;
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(picture, ec);
    return platform::screenshot_osd_text((ec ? picture : path.lexically_normal().string()));
  };
  std::string error;
  std::string note;
  // The window's code is loaded first: a module that cannot be leaves nothing begun.
  const WindowModuleEntry window_entry = window_module_entry(&error);
  if (window_entry == nullptr) {
    err << "vortex: " << services::printable(error) << '\n';
    return 1;
  }
  platform::WindowSettings window = options.window;
  window.x_window = options.window_id.value_or(0);
  // A screensaver's window shows the demo alone.
  if (options.window_id) window.osd = false;
  // A later start needs the states: their recording begins while the window opens.
  demo::StateRecorder states;
  if (demo::past_run_start(options.start_at.value_or(demo::kRunStart))) states.update();
  std::unique_ptr<demo::PlayerHost> host =
      open_window(window_entry, {window, take_screenshot}, &error, &note);
  if (!host) {
    err << "vortex: " << services::printable(error) << '\n';
    return 1;
  }
  if (!note.empty()) err << "vortex: " << services::printable(note) << '\n';
  // The window closes, and the display returns to how it was, when the host goes.
  return play_watched(options, *host, states, err);
}
#endif

}  // namespace vortex::app
