/*
 * Turns the command line into an Options value, or into an exit status and a text to print. CLI11
 * writes plain flags and paths straight into Options and puts values that need checking into
 * RawOptions as text; apply_raw then converts and checks them, and apply_window_id settles the
 * window to draw into and the loop. Helpers return a problem or throw UsageError, and
 * parse_options turns the first one raised into a one-line message with status 2. The order
 * matters: the later checks read fields that the earlier steps have filled in.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <utility>

#include "app/help_text.h"
#include "app/option_values.h"
#include "demo/sequence.h"
#include "export/screenshot.h"
#include "platform/watching.h"
#include "services/moment.h"
#include "services/printable.h"
#include "services/ticks.h"

namespace vortex::app {

namespace {

constexpr const char* kVersionText = "vortex 1.0.0";
// Begins with a space because usage_error appends it directly to the problem's text.
constexpr const char* kHelpHint = " (see vortex --help)";

// "tick 1887, at 1:43.644232 to the microsecond": where a run ends. To the hundredth it would
// read 1:43.64, a moment that still lies in the last tick.
std::string run_end_text() {
  // Whole-number arithmetic; adding half the denominator before dividing rounds to the nearest
  // microsecond instead of down. For tick 1887 this gives 103644232, which the format below splits
  // into 1 minute, 43 seconds and 644232 microseconds.
  const std::uint64_t microseconds =
      (demo::kRunTicks * services::kTickNumerator * 1000000 + services::kTickDenominator / 2) /
      services::kTickDenominator;
  char text[64];
  std::snprintf(text, sizeof text, "tick %llu, at %llu:%02llu.%06llu to the microsecond",
                static_cast<unsigned long long>(demo::kRunTicks),
                static_cast<unsigned long long>(microseconds / 60000000),
                static_cast<unsigned long long>(microseconds / 1000000 % 60),
                static_cast<unsigned long long>(microseconds % 1000000));
  return text;
}

// A bad command line: the one line printed to stderr.
struct UsageError {
  std::string problem;
};

// "opening, spiral, ..., finale" and "1-8", from the table of scenes.
std::string scene_names() {
  std::string names;
  for (const demo::Scene& scene : demo::kScenes) {
    if (!names.empty()) names += ", ";
    names += scene.name;
  }
  return names;
}
std::string scene_numbers() {
  return "1-" + std::to_string(demo::kSceneCount);
}

// Builds the result of a command line that starts no run. Its options stay at their defaults, so a
// caller must look at exit_status before using them.
ParseResult stop(int status, std::string message) {
  ParseResult result;
  result.exit_status = status;
  result.message = std::move(message);
  return result;
}

// The single way out for a bad command line, with status 2. Trimming comes before printable, which
// would otherwise turn a trailing newline into visible text. A newline inside a quoted value is
// not trimmed, since the closing quote follows it.
ParseResult usage_error(std::string problem) {
  // The parser's own texts may end in a newline; a value quoted keeps its own, escaped.
  while (!problem.empty() && (problem.back() == '\n' || problem.back() == ' ')) problem.pop_back();
  return stop(2, "vortex: " + services::printable(problem) + kHelpHint);
}

// Joins the two styles of reporting: checks that return a problem as text become a throw here, so
// that apply_raw and apply_window_id stop at the first one. An empty optional means that nothing
// is wrong.
void require(const std::optional<std::string>& problem) {
  if (problem) throw UsageError{*problem};
}

// Option values as typed, kept until apply_raw and apply_window_id have read them. The text stays
// available after conversion so that a message can quote exactly what was given, as span_problem
// does with start_at and end_at.
struct RawOptions {
  std::vector<std::pair<std::string, std::string>> png_at;
  std::string scale;
  std::string aspect;
  std::string shot_size;
  std::string video_format;
  std::string video_fps;
  std::string export_size;
  std::string start_at;
  std::string end_at;
  std::string window_id;
  std::string speed;
  std::string look;
  // The opposite sense of the setting it feeds: apply_raw stores its negation in window.osd.
  bool no_osd = false;
};

// Registers the options and ties each to a field of o or raw. CLI11 keeps references to those
// fields and writes them during parse, so both objects must stay where they are until parsing is
// over. The order of registration is also the order of the options in --help.
void build_parser(CLI::App& cli, Options& o, RawOptions& raw) {
  cli.set_help_flag("-h,--help", "Show this help and exit");
  cli.set_version_flag("--version", kVersionText, "Show the version and exit");
  cli.add_flag("--headless", o.headless, "Run the whole demo on a virtual clock, without a window");
  cli.add_flag("--trace", o.trace, "Write one line per pacing wait to stdout (implies --headless)");
  // Each use takes one pair, a tick and a file. Without allow_extra_args(false) the vector behind
  // it would let one --png-at go on taking the arguments that follow as further pairs.
  cli.add_option("--png-at", raw.png_at,
                 "Write the screen as a 320x200 PNG when the virtual clock reaches tick T "
                 "(repeatable; implies --headless)")
      ->type_name("T FILE")
      ->allow_extra_args(false);
  cli.add_option("--gif", o.gif, "Record the run as an animated GIF (implies --headless)")
      ->type_name("FILE");
  cli.add_option("--frames", o.frames,
                 "Write one PNG per frame (each picture the display shows, named by the tick it "
                 "first shows at) and their list into DIR (implies --headless)")
      ->type_name("DIR");
  cli.add_option("--video", o.video,
                 "Record the run as a video, one frame a tick, 4:3, the scenes as chapters: .mp4 "
                 "(H.264), .webm (VP9) or .mkv (lossless FFV1); "
                 "- for the standard output (implies --headless)")
      ->type_name("FILE");
  cli.add_option("--video-format", raw.video_format,
                 "The video's format whatever FILE's extension: mp4, webm or mkv")
      ->type_name("mp4|webm|mkv");
  cli.add_option("--video-fps", raw.video_fps,
                 "A video of N frames a second instead of the tick rate (18.2065 a second)")
      ->type_name("N");
  cli.add_flag("--video-vfr", o.video_vfr,
               "One video frame per picture of the run, each at its exact time, instead of one "
               "at each tick: a variable rate, slightly smaller");
  cli.add_option("--export-size", raw.export_size,
                 "Size of the video (default 1600x1200) and the GIF (default 640x480), e.g. "
                 "320x200")
      ->type_name("WxH");
  cli.add_flag("--fullscreen", o.window.fullscreen, "Play full screen");
  cli.add_option("--scale", raw.scale, "Window of N times the screen's size (default 3)")
      ->type_name("N");
  cli.add_option("--aspect", raw.aspect,
                 "Pixel shape: 4:3 (pixels 1.2 times as tall as wide, default) or square")
      ->type_name("square|4:3");
  cli.add_flag("--integer-scale", o.window.integer_scale,
               "Enlarge by whole multiples only, with borders");
  cli.add_option("--shot-size", raw.shot_size,
                 "Size of the F12 screenshot (default 1600x1200), e.g. 320x200")
      ->type_name("WxH");
  cli.add_option("--screenshot-dir", o.screenshot_dir,
                 "Where F12 writes its screenshots (default the working directory)")
      ->type_name("DIR");
  cli.add_option("--speed", raw.speed,
                 "Play at X times the PC's 18.2 ticks a second, 0.25 to 4, tick for tick the same "
                 "run (default 1)")
      ->type_name("X");
  cli.add_option("--look", raw.look,
                 "The monitor's look (crt: its 400 scan lines and mask) or the sharp picture, in "
                 "the window and with --video; auto (the window's default): crt where the "
                 "picture is 1200 pixels tall or more; a video is sharp unless asked")
      ->type_name("auto|crt|sharp");
  cli.add_flag("--no-osd", raw.no_osd,
               "No on-screen display of pause, seeks, speed and screenshots");
  // The scene names and numbers come from the table of scenes, so this text and the messages of
  // moment_option follow a change of that table.
  cli.add_option("--start-at", raw.start_at,
                 "Play from scene " + scene_numbers() + " or " + scene_names() +
                     ", or from a moment M:SS.s or tick:N of demo time (what comes before is run "
                     "unseen); with --gif, --video or --frames, where the export starts")
      ->type_name("SCENE|MOMENT");
  cli.add_option("--end-at", raw.end_at,
                 "End the --gif, --video or --frames export at a scene's start or a moment, as "
                 "for --start-at: --start-at face --end-at sweeps is the face scene")
      ->type_name("SCENE|MOMENT");
  cli.add_option("--window-id", raw.window_id,
                 "Draw into the existing X window ID (decimal, or hexadecimal after 0x) instead "
                 "of opening one, letterboxed, and loop: the X screensaver's way; its "
                 "XSCREENSAVER_WINDOW does the same")
      ->type_name("ID");
  cli.add_flag("--loop", o.loop,
               "Play again from the opening each time the finale ends, until Escape or a stop "
               "signal");
  cli.add_flag("--timing", o.timing,
               "Report per scene its ticks against a headless run's, the longest drawing stretch "
               "and the CPU time, on stderr");
  // CLI11 keeps the last of several values; require_single_values refuses them instead.
  for (CLI::Option* option : cli.get_options()) {
    // By default CLI11 itself would refuse a repeated value, in its own words. Keeping the last
    // one lets parse succeed, and the count still tells require_single_values of the repetition.
    // The two conditions must stay the same; --png-at fails both, as its value is a pair, and so
    // remains repeatable.
    if (option->get_type_size() == 1 && option->get_expected_max() == 1) option->take_last();
  }
  // Unknown arguments are collected instead of making parse throw; unexpected_argument reports
  // them afterwards. Without that call they would be silently ignored.
  cli.allow_extras();
}

// The problem of an option CLI11 found without its value, in this program's words.
std::string missing_value_problem(const CLI::ParseError& e, const CLI::App& cli) {
  // Works on the wording of CLI11's message: a text that begins with \"--gif:\" yields the name
  // --gif, and the result is \"--gif needs FILE\". A text of another shape, or a name the parser
  // does not know, is passed on unchanged, so a different wording in the library costs clarity but
  // not the error itself.
  const std::string what = e.what();
  const std::size_t colon = what.find(':');
  if (colon == std::string::npos || what.rfind("--", 0) != 0) return what;
  const std::string name = what.substr(0, colon);
  const CLI::Option* option = cli.get_option_no_throw(name);
  if (option == nullptr) return what;
  return name + " needs " + option->get_type_name();
}

// The first argument that is no option of this program.
std::optional<std::string> unexpected_argument(const CLI::App& cli) {
  // Returns at the first leftover other than the separator \"--\". A lone \"-\" is one character
  // long, so it is reported as an argument and not as an unknown option.
  for (const std::string& extra : cli.remaining()) {
    if (extra == "--") continue;
    if (extra.size() > 1 && extra[0] == '-') return "unknown option '" + extra + "'";
    return "unexpected argument '" + extra + "'";
  }
  return std::nullopt;
}

// A path value that is one of this program's options means the path was left out, as in
// `--gif --trace`: CLI11 takes the next argument as the value whatever it looks like.
void require_path_value(const CLI::App& cli, const char* name, const std::string& value) {
  // An empty value and a lone \"-\" pass here; for --video the latter means the standard output.
  if (value.size() < 2 || value[0] != '-') return;
  // Cutting at '=' makes \"--scale=2\" match the option --scale. A file name that begins with a
  // dash but matches no option is accepted.
  if (cli.get_option_no_throw(value.substr(0, value.find('='))) == nullptr) return;
  throw UsageError{std::string(name) + " needs " + cli.get_option(name)->get_type_name()};
}

// The trace, the exports and the timing report each cover one run, which a loop never ends.
// `loop` names what asked for the loop: --loop, --window-id or XSCREENSAVER_WINDOW.
std::optional<std::string> loop_problem(const Options& o, const std::string& loop) {
  if (!o.loop) return std::nullopt;
  // Names the first conflict found. --headless comes after the exports and the trace so that the
  // message points at the more specific option when both are given.
  const char* other = o.trace             ? "--trace"
                      : !o.png_at.empty() ? "--png-at"
                      : !o.gif.empty()    ? "--gif"
                      : !o.frames.empty() ? "--frames"
                      : !o.video.empty()  ? "--video"
                      : o.headless        ? "--headless"
                      : o.timing          ? "--timing"
                                          : nullptr;
  if (other == nullptr) return std::nullopt;
  return loop + " cannot be used with " + other + ", which covers one run; " + loop +
         " plays on a display";
}

// The X window to draw into: --window-id, or else the X screensaver's variable when the run
// plays on a display. Drawing into a window means looping, in the window's own size.
void apply_window_id(const RawOptions& raw, Options& o, const CLI::App& cli,
                     const char* screensaver_window) {
  // What the messages blame for the loop. It changes to the window's source below, because a user
  // who typed --window-id, or whose screensaver set the variable, never wrote --loop.
  std::string source = "--loop";
  if (cli.count("--window-id") > 0) {
    o.window_id = parse_window_id(raw.window_id);
    if (!o.window_id) {
      throw UsageError{"--window-id: '" + raw.window_id +
                       "' is not an X window id (a number such as 0x1e00004)"};
    }
    source = "--window-id";
  } else if (screensaver_window != nullptr && *screensaver_window != '\0' && !o.virtual_clock()) {
    o.window_id = parse_window_id(screensaver_window);
    if (!o.window_id) {
      throw UsageError{std::string("XSCREENSAVER_WINDOW: '") + screensaver_window +
                       "' is not an X window id"};
    }
    source = "XSCREENSAVER_WINDOW";
  }
  if (o.window_id) {
    // Set before loop_problem is called, so that a window id meets the same conflicts as --loop:
    // --window-id with --gif is refused even though --loop was not given.
    o.loop = true;
    for (const char* sized : {"--fullscreen", "--scale"}) {
      if (cli.count(sized) > 0) {
        throw UsageError{source + " draws in the window's own size: it cannot be used with " +
                         sized};
      }
    }
  }
  require(loop_problem(o, source));
}

// The value of --start-at or --end-at, read by parse: a scene, a moment or a tick within the run.
demo::SeekTarget moment_option(const std::string& name, const std::string& text,
                               std::optional<demo::SeekTarget> (*parse)(std::string_view)) {
  // parse accepts only targets within the run. When it refuses a text that parse_moment can still
  // read, the form was right and the moment too late, as 2:00.0 is in a run that ends at
  // 1:43.644232; that case gets its own message. Anything else is reported as malformed, with the
  // accepted forms.
  if (const std::optional<demo::SeekTarget> target = parse(text)) return *target;
  if (services::parse_moment(text)) {
    throw UsageError{name + ": '" + text + "' is past the end of the demo (" + run_end_text() +
                     ")"};
  }
  throw UsageError{name + ": '" + text + "' is not a scene number " + scene_numbers() +
                   ", a scene name (" + scene_names() + "), a moment M:SS.s or tick:N"};
}

// An option that takes one value, given more than once: which value was meant is unknown.
void require_single_values(const CLI::App& cli) {
  // Relies on build_parser having set take_last under the same condition; otherwise parse would
  // already have thrown.
  for (const CLI::Option* option : cli.get_options()) {
    if (option->get_type_size() == 1 && option->get_expected_max() == 1 && option->count() > 1) {
      throw UsageError{option->get_name() + " is given more than once"};
    }
  }
}

// --video-format, --video-fps and --export-size, which go with --video or --gif.
template <typename Given>
void apply_video(const RawOptions& raw, Options& o, const Given& given) {
  // Each value is checked for itself first, then the combinations. given looks at whether the
  // option was typed, so an empty value is refused rather than taken for an absent option.
  if (given("--video-format")) {
    o.video_format = exporting::parse_video_format(raw.video_format);
    if (!o.video_format) {
      throw UsageError{"--video-format: '" + raw.video_format + "' is not mp4, webm or mkv"};
    }
  }
  if (given("--video-fps")) {
    // Zero stands for a failed parse here because in Options it means one frame per tick, the
    // default. A typed 0 is therefore refused too and cannot pass for that default.
    o.video_fps = parse_video_fps(raw.video_fps).value_or(0);
    if (o.video_fps == 0) {
      throw UsageError{"--video-fps: '" + raw.video_fps + "' is not a whole number from 1 to " +
                       std::to_string(kMaxVideoFps)};
    }
  }
  if (given("--export-size")) {
    o.export_size = parse_export_size(raw.export_size);
    if (!o.export_size) {
      throw UsageError{"--export-size: '" + raw.export_size +
                       "' is not a size WxH such as 640x480 (each from 2 to " +
                       std::to_string(kMaxExportSide) + ")"};
    }
    // Applies when a video is written, even if a GIF shares the size: 321x200 is accepted with
    // --gif alone and refused once --video is added.
    if (!o.video.empty() && (o.export_size->first % 2 != 0 || o.export_size->second % 2 != 0)) {
      throw UsageError{"--export-size: '" + raw.export_size +
                       "' has an odd side, which a video cannot have"};
    }
  }
  // The first video-only option given, kept for the message that it needs --video. The clash of
  // --video-vfr with --video-fps is tested before that, so it is the one reported when --video is
  // missing as well.
  const char* alone = given("--video-format") ? "--video-format"
                      : given("--video-fps")  ? "--video-fps"
                      : o.video_vfr           ? "--video-vfr"
                                              : nullptr;
  if (o.video_vfr && given("--video-fps")) {
    throw UsageError{
        "--video-vfr cannot be used with --video-fps, which gives the video a "
        "constant rate"};
  }
  if (alone != nullptr && o.video.empty()) throw UsageError{std::string(alone) + " needs --video"};
  if (o.export_size && o.video.empty() && o.gif.empty()) {
    throw UsageError{"--export-size needs --video or --gif"};
  }
  if (o.video.empty()) return;
  // A given --video-format wins over the extension. After this function a run with --video has a
  // format, while a run without one has returned above with the field empty.
  if (!o.video_format) o.video_format = exporting::video_format_of(o.video);
  if (!o.video_format) {
    throw UsageError{o.video == "-"
                         ? std::string("--video: the standard output needs --video-format mkv, "
                                       "webm or mp4 (mp4 is then written in fragments)")
                         : "--video: '" + o.video +
                               "' does not end in .mp4, .webm or .mkv (or give --video-format)"};
  }
}

// The stretch the exports hold, set in o, or what is wrong with it: an end with no export to
// end, a trace (always of the whole run) with a stretch, an end not after the start.
std::optional<std::string> span_problem(const RawOptions& raw, Options& o) {
  // --start-at without an export is valid and sets no span: playing in a window reads start_at
  // itself. --end-at has no such use, which is why it is refused first.
  const bool exports = !o.gif.empty() || !o.video.empty() || !o.frames.empty();
  if (o.end_at && !exports) return std::string("--end-at needs --gif, --video or --frames");
  if (!o.start_at && !o.end_at) return std::nullopt;
  if (o.trace) {
    return std::string("--trace is always of the whole run: it cannot be used with ") +
           (o.start_at ? "--start-at" : "--end-at");
  }
  if (!exports) return std::nullopt;
  exporting::TickSpan span;
  // A missing end of the stretch falls back to the run's own: --start-at alone reaches to
  // kRunTicks, --end-at alone begins at 0. An end equal to the start is refused as well, since the
  // stretch would hold nothing.
  span.start = o.start_at ? target_tick(*o.start_at) : 0;
  span.end = o.end_at ? target_tick(*o.end_at) : demo::kRunTicks;
  if (span.end <= span.start) {
    return "--end-at: '" + raw.end_at + "' (tick " + std::to_string(span.end) + ") is not after " +
           (o.start_at
                ? "--start-at '" + raw.start_at + "' (tick " + std::to_string(span.start) + ")"
                : std::string("the start of the demo"));
  }
  // Stored after the check, so a refused stretch leaves span empty. The GIF, the frames and the
  // video are cut to it; --png-at keeps counting ticks over the whole run.
  o.span = span;
  return std::nullopt;
}

// An option given with an empty value (--gif= or --scale "") is checked like any other value.
void apply_raw(const RawOptions& raw, Options& o, const CLI::App& cli) {
  const auto given = [&cli](const char* name) { return cli.count(name) > 0; };
  // Comes before the other checks, so that a repeated option is reported as such and not judged by
  // the last value, the one CLI11 kept.
  require_single_values(cli);
  for (const auto& [tick_text, file] : raw.png_at) {
    const std::optional<std::uint64_t> tick = parse_tick(tick_text);
    if (!tick) throw UsageError{"--png-at: tick '" + tick_text + "' is not a whole number >= 0"};
    require_path_value(cli, "--png-at", file);
    o.png_at.push_back({*tick, file});
  }
  // The path checks come before the outputs are examined. Otherwise the \"--trace\" of `--gif
  // --trace` would be handled as a file name.
  if (given("--gif")) require_path_value(cli, "--gif", o.gif);
  if (given("--frames")) require_path_value(cli, "--frames", o.frames);
  if (given("--video")) require_path_value(cli, "--video", o.video);
  // Outputs that meet come first: a path inside a --frames directory yet to be made would
  // otherwise be refused for its missing directory.
  require(output_collision(o));
  for (const PngSnapshot& shot : o.png_at) {
    // The operator[] creates the entry that the check fills, keyed by the path exactly as given.
    // Options::held_output looks it up by the same text, so a path must not be rewritten between
    // here and the export.
    require(check_output_file("--png-at", shot.file, &o.held_outputs[shot.file]));
  }
  if (given("--gif")) require(check_output_file("--gif", o.gif, &o.held_outputs[o.gif]));
  if (given("--frames")) require(check_output_directory("--frames", o.frames));
  if (given("--video")) require(check_output_file("--video", o.video, &o.held_outputs[o.video]));
  apply_video(raw, o, given);
  if (given("--scale")) {
    const std::optional<int> scale = parse_scale(raw.scale);
    if (!scale) {
      throw UsageError{"--scale: '" + raw.scale + "' is not a whole number from 1 to " +
                       std::to_string(kMaxScale)};
    }
    o.window.scale = *scale;
  }
  if (given("--aspect")) {
    const std::optional<platform::PixelAspect> aspect = parse_aspect(raw.aspect);
    if (!aspect) throw UsageError{"--aspect: '" + raw.aspect + "' is neither square nor 4:3"};
    o.window.aspect = *aspect;
  }
  if (given("--shot-size")) {
    o.shot_size = parse_shot_size(raw.shot_size);
    if (!o.shot_size) {
      throw UsageError{"--shot-size: '" + raw.shot_size +
                       "' is not a size WxH such as 1600x1200 (each from 1 to " +
                       std::to_string(kMaxShotSide) + ")"};
    }
    // A size can be well formed and within range and still not suit the screenshot. The text
    // returned continues the sentence after the quoted value.
    if (const std::optional<std::string> problem = exporting::shot_size_problem(*o.shot_size)) {
      throw UsageError{"--shot-size: '" + raw.shot_size + "' " + *problem + ", which F12 needs"};
    }
  }
  if (given("--screenshot-dir")) {
    require_path_value(cli, "--screenshot-dir", o.screenshot_dir);
    require(check_existing_directory("--screenshot-dir", o.screenshot_dir));
  }
  if (given("--speed")) {
    const std::optional<double> speed = platform::parse_speed(raw.speed);
    if (!speed) throw UsageError{"--speed: '" + raw.speed + "' is not a number from 0.25 to 4"};
    o.window.speed = *speed;
  }
  o.window.osd = !raw.no_osd;
  if (given("--look")) {
    const std::optional<gfx::Look> look = gfx::parse_look(raw.look);
    if (!look) throw UsageError{"--look: '" + raw.look + "' is none of auto, crt and sharp"};
    o.window.look = *look;
    // The window and the video keep separate looks because their defaults differ: the video stays
    // sharp unless --look is given. An explicit auto reaches the video as well, and its height
    // then decides.
    o.video_look = *look;
  }
  if (given("--start-at")) o.start_at = moment_option("--start-at", raw.start_at, parse_start_at);
  if (given("--end-at")) o.end_at = moment_option("--end-at", raw.end_at, parse_end_at);
  // Must follow the two lines above, as it reads start_at and end_at in their converted form.
  require(span_problem(raw, o));
}

// What --help prints: the options in the parser's order, then the keys of the window and the
// exit statuses.
std::string help_text(const CLI::App& cli, int columns) {
  HelpSection options{"Options:", {}};
  for (const CLI::Option* option : cli.get_options()) {
    // Asks for all the names of an option, joined by bare commas. The loop puts a space after
    // each: in \"-h,--help\" the comma is at 2, the space goes in at 3 and the search resumes at
    // 4, giving \"-h, --help\".
    std::string term = option->get_name(false, true);
    for (std::size_t comma = term.find(','); comma != std::string::npos;
         comma = term.find(',', comma + 2)) {
      term.insert(comma + 1, " ");
    }
    if (option->get_type_size() != 0 && !option->get_type_name().empty()) {
      term += " " + option->get_type_name();
    }
    options.rows.push_back({term, option->get_description()});
  }
  // Written by hand, unlike the options, which are read from the parser. A change to the keys or
  // to the exit statuses must be repeated in these texts.
  const HelpSection keys{
      "Keys in the window (the demo itself reads only Escape; the others are the player's, "
      "shown on the picture for a moment and in the title):",
      {{"Escape, q",
        "End the demo, paused or not (Escape with neither Shift, Ctrl nor Alt held); in full "
        "screen Escape leaves full screen, and a second one ends the demo; closing the window "
        "does the same"},
       {"Space, k, p, Pause, Play/Pause",
        "Pause and play on, as a click on the picture does; only these end a pause, any other "
        "key is then ignored; paused, a mark with the time stays on the picture"},
       {"Shift+Left, Shift+Right", "1 s back, forward"},
       {"Left, Right", "5 s back, forward: exactly where a whole run is at that tick"},
       {"Up, Down", "1 min forward, back"},
       {"0 ... 9", "0 % to 90 % of the run"},
       {"Page Up, Page Down",
        "The start of the scene on show (of the one before within 2 s of its start), of the "
        "next scene"},
       {"Home", "The start of the demo"},
       {"., ,", "Paused: one tick forward, back, staying paused"},
       {"[, ], Backspace", "Half, twice (0.25 to 4 times), normal speed"},
       {"f, F11, Alt+Enter",
        "Switch between window and full screen; so does a double-click, leaving the pause as "
        "it was"},
       {"?, F1", "Show the keys over the picture; pressed again, hide them"},
       {"c", "Switch the look: auto, the monitor's (crt), sharp"},
       {"F12",
        "Write the picture on show to vortex-tick-NNNNNN.png in the working directory or "
        "--screenshot-dir, N the demo's tick"}}};
  const HelpSection statuses{
      "Exit status:",
      {{"0", "The demo ended at the finale or by Escape; --help, --version"},
       {"1",
        "A run-time error, an output that could not be written, or no display to open a "
        "window on"},
       {"2", "A bad command line"},
       {"129-143",
        "Stopped by a signal (128 + its number): SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, a "
        "broken pipe, SIGTERM"}}};
  return format_help({cli.get_description(), "Usage: vortex [OPTIONS]"}, {options, keys, statuses},
                     columns);
}

}  // namespace

ParseResult parse_options(int argc, const char* const* argv,
                          const ProgramEnvironment& environment) {
  Options options;
  RawOptions raw;
  // Declared after options and raw because it refers to their fields; being destroyed first, it
  // never outlives them.
  CLI::App cli{"vortex: a self-running 320x200 palette demo, played in a window or exported",
               "vortex"};
  build_parser(cli, options, raw);
  try {
    // Help and version leave parse by an exception, so they are answered before leftovers and
    // values are checked.
    cli.parse(argc, argv);
    // Leftovers are reported before any value is checked: a mistyped option is named even if
    // another option has a bad value too.
    if (const std::optional<std::string> problem = unexpected_argument(cli)) {
      return usage_error(*problem);
    }
    apply_raw(raw, options, cli);
    apply_window_id(raw, options, cli, environment.screensaver_window);
  } catch (const CLI::CallForHelp&) {
    return stop(0, help_text(cli, environment.help_columns));
  } catch (const CLI::CallForVersion&) {
    return stop(0, std::string(kVersionText) + "\n");
  } catch (const CLI::ArgumentMismatch& e) {
    // CLI11's help, version and mismatch exceptions all derive from ParseError, so their handlers
    // must stand before the general one, which would otherwise catch them and report --help as an
    // error with status 2.
    return usage_error(missing_value_problem(e, cli));
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what());
  } catch (const UsageError& e) {
    return usage_error(e.problem);
  }
  ParseResult result;
  // The parser still refers to the fields moved from here, so it must not be used for parsing
  // after this. exit_status stays empty, which tells the caller to go on with the run.
  result.options = std::move(options);
  return result;
}

}  // namespace vortex::app
