/*
 * Turns command lines into options through parse_options and checks the result: the values set for
 * a line that is accepted, the message and status for one that is not. The tests hand their words
 * to parse, which builds the argument vector and passes XSCREENSAVER_WINDOW as a parameter, so the
 * real environment is not consulted for it. An accepted line leaves exit_status false, help and
 * version give 0, and a usage error gives 2, with expect_usage_error holding the rules for its
 * message. Tests that name output files take their paths from a scratch directory, and several
 * check that parsing leaves the disk as it was. The number parsers for window ids and ticks are
 * also tested directly, at their limits.
 */
#include "app/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/option_values.h"
#include "bad_command_lines.h"
#include "scratch_directory.h"

namespace vortex::app {
namespace {

namespace fs = std::filesystem;

// The command line args, with XSCREENSAVER_WINDOW set to screensaver_window (null: unset).
ParseResult parse(std::vector<std::string> args, const char* screensaver_window = nullptr) {
  // The program's name goes in before any pointer is taken: an insertion afterwards would move the
  // strings and leave the pointers in argv dangling.
  args.insert(args.begin(), "vortex");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  // argv has no closing null, so the count passed here is the parser's one bound on the words. An
  // option lacking its value at the end, such as a bare --window-id, has to be noticed by that
  // count.
  return parse_options(static_cast<int>(argv.size()), argv.data(),
                       {.screensaver_window = screensaver_window});
}

// A scratch directory for output paths, removed afterwards.
class OutputPaths : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each TEST_F, so the directory is made before the test's
  // body and removed after it. The process id in its name keeps test processes running side by
  // side out of each other's files.
  OutputPaths() {
    dir = fs::temp_directory_path() / ("vortex_options_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~OutputPaths() override { fs::remove_all(dir); }

  // Builds a path and nothing more. No file is made, which lets a test check that parsing did not
  // make one either.
  std::string in_dir(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
};

// Pins the defaults. The window and the video have separate ones for the look: automatic in the
// window, sharp in a video.
TEST(ParseOptions, NoArgumentsPlaysInAWindowWithDefaults) {
  const ParseResult r = parse({});
  ASSERT_FALSE(r.exit_status);
  EXPECT_FALSE(r.options.virtual_clock());
  EXPECT_EQ(r.options.window.scale, 3);
  EXPECT_EQ(r.options.window.aspect, platform::PixelAspect::four_by_three);
  EXPECT_FALSE(r.options.window.fullscreen);
  EXPECT_FALSE(r.options.window.integer_scale);
  EXPECT_FALSE(r.options.shot_size);
  EXPECT_FALSE(r.options.start_at);
  EXPECT_EQ(r.options.window.speed, 1.0);
  EXPECT_TRUE(r.options.window.osd);
  EXPECT_EQ(r.options.screenshot_dir, ".");
  EXPECT_EQ(r.options.window.look, gfx::Look::automatic);
  EXPECT_EQ(r.options.video_look, gfx::Look::sharp);
}

// The look asked for is the window's and the video's; a video is sharp unless asked.
TEST(ParseOptions, TheLookGoesToTheWindowAndTheVideo) {
  for (const gfx::Look look : {gfx::Look::automatic, gfx::Look::crt, gfx::Look::sharp}) {
    // The option's text comes from look_name, so the names the parser accepts and the names the
    // program gives its looks cannot drift apart unnoticed.
    const ParseResult r = parse({"--look", std::string(gfx::look_name(look))});
    ASSERT_FALSE(r.exit_status) << r.message;
    EXPECT_EQ(r.options.window.look, look);
    EXPECT_EQ(r.options.video_look, look);
  }
}

TEST(ParseOptions, ThePlayersSpeedDisplayAndScreenshotDirectory) {
  // A digit may be missing on either side of the point, and leading or trailing zeros change
  // nothing. These speeds are exact in binary, so comparing doubles with EXPECT_EQ is sound; a
  // value such as 0.1 would depend on rounding.
  for (const auto& [text, speed] :
       {std::pair{"0.25", 0.25}, std::pair{"4", 4.0}, std::pair{"1.5", 1.5}, std::pair{"2.", 2.0},
        std::pair{".5", 0.5}, std::pair{"04.000", 4.0}}) {
    const ParseResult r = parse({"--speed", text});
    ASSERT_FALSE(r.exit_status) << text << ": " << r.message;
    EXPECT_EQ(r.options.window.speed, speed) << text;
  }
  const std::string dir = ::testing::TempDir();
  const ParseResult r = parse({"--no-osd", "--screenshot-dir", dir});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_FALSE(r.options.window.osd);
  EXPECT_EQ(r.options.screenshot_dir, dir);
}

TEST(ParseOptions, WindowOptions) {
  const ParseResult r = parse({"--fullscreen", "--scale", "5", "--aspect", "square",
                               "--integer-scale", "--shot-size", "1600x1200", "--timing"});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_TRUE(r.options.window.fullscreen);
  EXPECT_EQ(r.options.window.scale, 5);
  EXPECT_EQ(r.options.window.aspect, platform::PixelAspect::square);
  EXPECT_TRUE(r.options.window.integer_scale);
  ASSERT_TRUE(r.options.shot_size);
  EXPECT_EQ(*r.options.shot_size, (std::pair<int, int>{1600, 1200}));
  EXPECT_TRUE(r.options.timing);
  // Timing is taken in a real window run, so --timing must not switch to the virtual clock as
  // --trace does.
  EXPECT_FALSE(r.options.virtual_clock());
}

TEST(ParseOptions, TraceAloneMeansAVirtualClockRun) {
  const ParseResult r = parse({"--trace"});
  ASSERT_FALSE(r.exit_status);
  EXPECT_TRUE(r.options.trace);
  EXPECT_TRUE(r.options.virtual_clock());
}

TEST(ParseOptions, StartAtByNumberOrName) {
  const struct {
    const char* text;
    int scene;
  } cases[] = {{"1", 1},    {"8", 8},      {"opening", 1}, {"spiral", 2},    {"torus", 3},
               {"face", 4}, {"sweeps", 5}, {"bath", 6},    {"particles", 7}, {"finale", 8}};
  for (const auto& c : cases) {
    const ParseResult r = parse({"--start-at", c.text});
    ASSERT_FALSE(r.exit_status) << c.text << ": " << r.message;
    // A SeekTarget holds a tick and a scene. For a scene the tick stays 0 and the scene counts
    // from 1; StartAtAMoment checks the reverse, a tick with scene 0.
    EXPECT_EQ(r.options.start_at, (demo::SeekTarget{0, c.scene})) << c.text;
  }
}

TEST(ParseOptions, StartAtAMoment) {
  // A time is rounded down to the tick it falls in, a tick lasting 65536 / 1193182 s, so about
  // 18.2065 pass in a second. 1:02.5 is 62.5 s, or 1137.9 ticks, and gives 1137. 1:43.644231978
  // lies a hair before tick 1887 would begin, so it must still give 1886, the last tick of the
  // run; rounding to nearest would go past the end.
  const struct {
    const char* text;
    std::uint64_t tick;
  } cases[] = {{"1:02.5", 1137},         {"0:00", 0},   {"0:04.01", 73},     {"1:43.64", 1886},
               {"1:43.644231978", 1886}, {"tick:0", 0}, {"tick:1139", 1139}, {"tick:1886", 1886}};
  for (const auto& c : cases) {
    const ParseResult r = parse({"--start-at", c.text});
    ASSERT_FALSE(r.exit_status) << c.text << ": " << r.message;
    EXPECT_EQ(r.options.start_at, (demo::SeekTarget{c.tick, 0})) << c.text;
  }
}

TEST(ParseOptions, HelpPrintsUsageListingEveryOption) {
  for (const char* flag : {"--help", "-h"}) {
    const ParseResult r = parse({flag});
    ASSERT_EQ(r.exit_status, 0);
    EXPECT_NE(r.message.find("Usage"), std::string::npos);
    for (const char* option :
         {"--headless",   "--trace",     "--png-at", "--gif",           "--frames",
          "--fullscreen", "--scale",     "--aspect", "--integer-scale", "--shot-size",
          "--start-at",   "--timing",    "--loop",   "--video",         "--video-format",
          "--video-fps",  "--video-vfr", "--end-at", "--export-size",   "--version"}) {
      EXPECT_NE(r.message.find(option), std::string::npos) << option;
    }
  }
}

TEST(ParseOptions, VersionPrintsTheVersion) {
  const ParseResult r = parse({"--version"});
  ASSERT_EQ(r.exit_status, 0);
  // This message carries its own newline, unlike a usage error, whose message must hold none.
  EXPECT_EQ(r.message, "vortex 1.0.0\n");
}

// A bad command line: status 2, one line that starts with the program's name, names the
// problem (the text given) and points to --help.
void expect_usage_error(const std::vector<std::string>& args, const std::string& names) {
  const ParseResult r = parse(args);
  const std::string line = testing::joined(args);
  // An ASSERT leaves this function but not its caller, so one line wrongly accepted does not stop
  // the loop over the others.
  ASSERT_EQ(r.exit_status, 2) << line;
  // Searching backwards from position 0 can match at the very start alone, so this tests a prefix.
  EXPECT_EQ(r.message.rfind("vortex: ", 0), 0u) << r.message;
  EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(names), std::string::npos) << line << " -> " << r.message;
  EXPECT_NE(r.message.find("--help"), std::string::npos) << r.message;
}

TEST(ParseOptions, EveryBadCommandLineIsStatus2WithOneLineNamingTheProblem) {
  const testing::ScratchDirectory dir("vortex_options_bad");
  testing::make_paths(dir.path());
  // The listing is taken after make_paths, so that what the test itself prepares is not counted as
  // made by the parser.
  const std::vector<fs::path> before = testing::entries_of(dir.path());
  for (const testing::BadCommandLine& bad : testing::bad_command_lines()) {
    // Root may write anywhere: the program's tests give these lines as another user.
    if (bad.as_nobody && ::geteuid() == 0) continue;
    std::vector<std::string> args;
    for (const std::string& a : bad.args) args.push_back(testing::with_dir(a, dir.path().string()));
    // The directory is filled into the expected problem as well as the arguments, so a message
    // that quotes a path is compared with the very path given.
    expect_usage_error(args, testing::with_dir(bad.problem, dir.path().string()));
  }
  EXPECT_EQ(testing::entries_of(dir.path()), before) << "parsing makes or removes nothing";
  // This has to come after the comparison and before dir goes out of scope. Keep fatal assertions
  // out of this body once make_paths has run, since they would return without reaching it.
  testing::unlock_paths(dir.path());
}

TEST(ParseOptions, LoopPlaysInAWindow) {
  const ParseResult r = parse({"--loop", "--start-at", "bath", "--fullscreen"});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_TRUE(r.options.loop);
  EXPECT_FALSE(r.options.virtual_clock());
  EXPECT_FALSE(parse({}).options.loop);
}

TEST(ParseOptions, AnXWindowToDrawIntoFromWindowIdOrTheScreensaversVariable) {
  // 0x1e00004 and 31457284 are the same id, in hexadecimal and decimal. The option also takes its
  // value after an equals sign, and it wins over the variable when both are given.
  const struct {
    std::vector<std::string> args;
    const char* screensaver_window;
    std::optional<std::uint32_t> window_id;
  } cases[] = {
      {{"--window-id", "0x1e00004"}, nullptr, 0x1e00004},
      {{"--window-id", "31457284"}, nullptr, 31457284},
      {{"--window-id=0X2A", "--aspect", "square", "--integer-scale"}, nullptr, 42},
      {{}, "0x200001", 0x200001},
      {{"--window-id", "7"}, "0x200001", 7},  // the option before the variable
      {{"--start-at", "torus"}, "0x200001", 0x200001},
      // The variable means nothing to a run on the virtual clock, nor when it is empty.
      {{"--headless"}, "0x200001", std::nullopt},
      {{"--trace"}, "0x200001", std::nullopt},
      {{}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    const ParseResult r = parse(c.args, c.screensaver_window);
    const std::string line = testing::joined(c.args) + " with XSCREENSAVER_WINDOW=" +
                             (c.screensaver_window ? c.screensaver_window : "(unset)");
    ASSERT_FALSE(r.exit_status) << line << ": " << r.message;
    EXPECT_EQ(r.options.window_id, c.window_id) << line;
    // Drawing into a window loops, as a screensaver must.
    EXPECT_EQ(r.options.loop, c.window_id.has_value()) << line;
  }
  // The message names where the window came from, the option or the variable, so a user who never
  // typed --window-id can still find the cause. An explicit --window-id with an export is an
  // error, whereas the variable is passed over in a --headless or --trace run.
  const struct {
    std::vector<std::string> args;
    const char* screensaver_window;
    std::string names;
  } bad[] = {
      {{"--window-id", "junk"}, nullptr, "--window-id: 'junk' is not an X window id"},
      {{"--window-id", "0"}, nullptr, "--window-id: '0'"},
      {{"--window-id", ""}, nullptr, "--window-id: ''"},
      {{"--window-id"}, nullptr, "--window-id needs ID"},
      {{}, "junk", "XSCREENSAVER_WINDOW: 'junk' is not an X window id"},
      {{"--window-id", "5", "--fullscreen"}, nullptr, "cannot be used with --fullscreen"},
      {{"--scale", "2"}, "0x5", "XSCREENSAVER_WINDOW draws in the window's own size"},
      {{"--window-id", "5", "--gif", "run.gif"}, nullptr, "--window-id cannot be used with --gif"},
      {{"--timing"}, "0x5", "XSCREENSAVER_WINDOW cannot be used with --timing"},
  };
  for (const auto& c : bad) {
    const ParseResult r = parse(c.args, c.screensaver_window);
    ASSERT_EQ(r.exit_status, 2) << testing::joined(c.args);
    EXPECT_NE(r.message.find(c.names), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
  }
}

TEST(OptionValues, WindowIds) {
  // An id is 1 to 4294967295, the range of 32 bits without 0. One more, 4294967296, must be
  // refused and not wrap round to 0. A leading zero does not mean octal: 012 is 12, not 10. Signs,
  // spaces and a second prefix are refused, even after a valid 0x.
  const struct {
    const char* text;
    std::optional<std::uint32_t> id;
  } cases[] = {
      {"1", 1},
      {"0x1e00004", 0x1e00004},
      {"0X1E00004", 0x1e00004},
      {"4294967295", 0xffffffffu},
      {"0xffffffff", 0xffffffffu},
      {"0", std::nullopt},
      {"0x0", std::nullopt},
      {"0x", std::nullopt},
      {"", std::nullopt},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"0x-1", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x0x1", std::nullopt},
      {"012", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_window_id(c.text), c.id) << c.text;
}

TEST(OptionValues, Ticks) {
  // Unlike a window id, a tick may be 0, and it is read in decimal alone, so 0x10 is refused. The
  // largest is 18446744073709551615, the top of 64 bits; the next number up is refused instead of
  // wrapping.
  EXPECT_EQ(parse_tick("0"), 0u);
  EXPECT_EQ(parse_tick("73"), 73u);
  EXPECT_EQ(parse_tick("18446744073709551615"), 18446744073709551615u);
  for (const char* bad : {"", "+1", "-0", " 1", "1 ", "1e3", "0x10", "18446744073709551616"}) {
    EXPECT_FALSE(parse_tick(bad)) << '"' << bad << '"';
  }
}

TEST_F(OutputPaths, PngAtIsRepeatableAndKeepsTheOrderGiven) {
  // The later tick is given first, so a parser that sorted by tick would fail here.
  const ParseResult r =
      parse({"--png-at", "100", in_dir("a.png"), "--png-at", "0", in_dir("b.png")});
  ASSERT_FALSE(r.exit_status) << r.message;
  ASSERT_EQ(r.options.png_at.size(), 2u);
  EXPECT_EQ(r.options.png_at[0].tick, 100u);
  EXPECT_EQ(r.options.png_at[0].file, in_dir("a.png"));
  EXPECT_EQ(r.options.png_at[1].tick, 0u);
  EXPECT_EQ(r.options.png_at[1].file, in_dir("b.png"));
  EXPECT_TRUE(r.options.virtual_clock());
}

TEST_F(OutputPaths, ExportsToWritablePlacesAreAccepted) {
  const ParseResult r = parse({"--gif", in_dir("run.gif"), "--frames", in_dir("frames")});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_EQ(r.options.gif, in_dir("run.gif"));
  EXPECT_EQ(r.options.frames, in_dir("frames"));
  EXPECT_TRUE(r.options.virtual_clock());
  EXPECT_FALSE(fs::exists(in_dir("frames"))) << "parsing creates nothing";
}

TEST_F(OutputPaths, AStretchOfTheExportsFromTheStartAndEnd) {
  // A scene given as the end stops the stretch where that scene begins: scene 8 is the last, yet
  // --end-at 8 gives 1739 and not 1887. Times round down as for --start-at, so 0:30 is 546.2 ticks
  // and gives 546. With no --end-at the stretch runs to 1887, the run's tick count, so starting at
  // tick 1886 leaves a single tick.
  const struct {
    std::vector<std::string> args;
    std::optional<exporting::TickSpan> span;
  } cases[] = {
      {{"--gif", in_dir("a.gif"), "--start-at", "face", "--end-at", "sweeps"},
       exporting::TickSpan{656, 996}},
      {{"--video", in_dir("a.mp4"), "--start-at", "0:30", "--end-at", "0:40"},
       exporting::TickSpan{546, 728}},
      {{"--frames", in_dir("f"), "--end-at", "8"}, exporting::TickSpan{0, 1739}},
      {{"--gif", in_dir("a.gif"), "--start-at", "tick:1886"}, exporting::TickSpan{1886, 1887}},
      {{"--gif", in_dir("a.gif"), "--end-at", "1:43.65"}, exporting::TickSpan{0, 1887}},
      {{"--gif", in_dir("a.gif"), "--end-at", "tick:1887"}, exporting::TickSpan{0, 1887}},
      {{"--gif", in_dir("a.gif")}, std::nullopt},
      // Without an export to hold it there is no stretch: the run is as ever.
      {{"--headless", "--start-at", "torus"}, std::nullopt},
      {{"--png-at", "700", in_dir("a.png"), "--start-at", "torus"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const ParseResult r = parse(c.args);
    ASSERT_FALSE(r.exit_status) << r.message;
    EXPECT_EQ(r.options.span, c.span) << c.args[0] << " " << c.args.back();
  }
}

TEST_F(OutputPaths, TheVideoHasOneFrameATickUnlessAskedOtherwise) {
  EXPECT_FALSE(parse({"--video", in_dir("a.mp4")}).options.video_vfr);
  const ParseResult vfr = parse({"--video", in_dir("a.mp4"), "--video-vfr"});
  ASSERT_FALSE(vfr.exit_status) << vfr.message;
  EXPECT_TRUE(vfr.options.video_vfr);
  // A rate of 0 stands for none asked for, with --video-vfr as without it.
  EXPECT_EQ(vfr.options.video_fps, 0);
}

TEST_F(OutputPaths, TheVideoTakesItsFormatFromTheExtensionOrTheOption) {
  // The extension is matched whatever its case, and --video-format settles it where the name
  // cannot: run.bin has no known extension and - has none. Keep --video and its path as the first
  // two words of a row, since the loop reads the path from args[1].
  const struct {
    std::vector<std::string> args;
    exporting::VideoFormat format;
    int fps;
    std::optional<std::pair<int, int>> size;
  } cases[] = {
      {{"--video", in_dir("run.mp4")}, exporting::VideoFormat::mp4, 0, std::nullopt},
      {{"--video", in_dir("run.WEBM")}, exporting::VideoFormat::webm, 0, std::nullopt},
      {{"--video", in_dir("run.mkv"), "--video-fps", "30", "--export-size", "640x480"},
       exporting::VideoFormat::mkv,
       30,
       std::pair{640, 480}},
      {{"--video", in_dir("run.bin"), "--video-format", "mkv"},
       exporting::VideoFormat::mkv,
       0,
       std::nullopt},
      {{"--video", "-", "--video-format", "mp4"}, exporting::VideoFormat::mp4, 0, std::nullopt},
      {{"--video", in_dir("run.mp4"), "--export-size", "1440X1080"},
       exporting::VideoFormat::mp4,
       0,
       std::pair{1440, 1080}},
  };
  for (const auto& c : cases) {
    const ParseResult r = parse(c.args);
    ASSERT_FALSE(r.exit_status) << r.message;
    EXPECT_EQ(r.options.video, c.args[1]);
    EXPECT_EQ(r.options.video_format, c.format) << c.args[1];
    EXPECT_EQ(r.options.video_fps, c.fps);
    EXPECT_EQ(r.options.export_size, c.size);
    EXPECT_TRUE(r.options.virtual_clock());
  }
  const ParseResult gif = parse({"--gif", in_dir("run.gif"), "--export-size", "641x481"});
  ASSERT_FALSE(gif.exit_status) << gif.message << " (odd sides are fine for a GIF)";
  EXPECT_EQ(gif.options.export_size, (std::pair{641, 481}));
}

TEST(OutputPathsUnwritable, AnUnwritableDirectoryIsStatus2) {
  // /proc/self refuses new entries even to root, for whom permission bits do not count.
  if (::access("/proc/self", W_OK) == 0) GTEST_SKIP() << "/proc/self is writable here";
  // Both lines name a file that does not exist yet, so the refusal has to come from checking its
  // directory while parsing, before any run begins.
  expect_usage_error({"--png-at", "1", "/proc/self/a.png"}, "is not writable");
  expect_usage_error({"--gif", "/proc/self/run.gif"}, "is not writable");
}

}  // namespace
}  // namespace vortex::app
