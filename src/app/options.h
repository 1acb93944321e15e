// The command line of vortex, parsed into plain values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/seek.h"
#include "export/export_span.h"
#include "export/output_file.h"
#include "export/video_format.h"
#include "gfx/crt_look.h"
#include "platform/sdl/window_settings.h"

namespace vortex::app {

struct PngSnapshot {
  std::uint64_t tick = 0;
  std::string file;
};

struct Options {
  bool headless = false;
  bool trace = false;
  bool timing = false;
  bool loop = false;                       // play again from the opening each time the finale ends
  std::optional<std::uint32_t> window_id;  // draw into this X window instead of opening one
  std::vector<PngSnapshot> png_at;
  std::string gif;                                     // empty: none
  std::string frames;                                  // directory; empty: none
  std::string video;                                   // empty: none
  std::optional<exporting::VideoFormat> video_format;  // from --video-format, else the extension
  int video_fps = 0;                                   // 0: one video frame per tick
  bool video_vfr = false;                              // one video frame per frame of the run
  // --look for the video: the monitor's look only when asked for.
  gfx::Look video_look = gfx::Look::sharp;
  // --export-size: the size of the video and the GIF, when given.
  std::optional<std::pair<int, int>> export_size;
  // --start-at: a scene's start, or the moment the counter first reaches a tick.
  std::optional<demo::SeekTarget> start_at;
  // --end-at: where the exports end, a scene's start or a tick.
  std::optional<demo::SeekTarget> end_at;
  // The stretch of the run the GIF, the video and the frames hold, when --start-at or --end-at
  // goes with them.
  std::optional<exporting::TickSpan> span;
  platform::WindowSettings window;
  std::optional<std::pair<int, int>> shot_size;  // F12's picture; 1600x1200 without
  std::string screenshot_dir = ".";              // where F12 writes
  // What the check before the run found at each output file (by the path as given), held by
  // descriptor until the export writes it there.
  std::map<std::string, exporting::HeldTargetPtr> held_outputs;

  // The held target of path, or null.
  exporting::HeldTargetPtr held_output(const std::string& path) const {
    const auto found = held_outputs.find(path);
    return found != held_outputs.end() ? found->second : nullptr;
  }

  // Runs on the virtual clock without a window.
  bool virtual_clock() const {
    return headless || trace || !png_at.empty() || !gif.empty() || !frames.empty() ||
           !video.empty();
  }
};

struct ParseResult {
  Options options;
  std::optional<int> exit_status;  // set when the program should stop (help, version, error)
  std::string message;             // what to print: usage/version on stdout, errors on stderr
};

// What the command line is read with besides its arguments.
struct ProgramEnvironment {
  // XSCREENSAVER_WINDOW, which the X screensaver sets for the programs it runs (null when
  // unset): the window to draw into, unless --window-id names one or the run is on the virtual
  // clock.
  const char* screensaver_window = nullptr;
  int help_columns = 80;  // the width --help is wrapped to
};

ParseResult parse_options(int argc, const char* const* argv,
                          const ProgramEnvironment& environment = {});

}  // namespace vortex::app
