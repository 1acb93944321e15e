// The command line of vortex, parsed into plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/seek.h"

namespace vortex::app {

enum class PixelAspect { four_by_three, square };

struct PngSnapshot {
  std::uint64_t tick = 0;
  std::string file;
};

struct WindowOptions {
  bool fullscreen = false;
  int scale = 3;  // window of 320*scale x 240*scale (4:3) or 320*scale x 200*scale (square)
  PixelAspect aspect = PixelAspect::four_by_three;
  bool integer_scale = false;
  std::optional<std::pair<int, int>> shot_size;  // F12 also writes this enlargement
};

struct Options {
  bool headless = false;
  bool trace = false;
  bool timing = false;
  bool loop = false;  // play again from the opening each time the finale ends
  std::vector<PngSnapshot> png_at;
  std::string gif;     // empty: none
  std::string frames;  // directory; empty: none
  // --start-at: a scene's start, or the moment the counter first reaches a tick.
  std::optional<demo::SeekTarget> start_at;
  WindowOptions window;

  // Runs on the virtual clock without a window.
  bool virtual_clock() const {
    return headless || trace || !png_at.empty() || !gif.empty() || !frames.empty();
  }
};

struct ParseResult {
  Options options;
  std::optional<int> exit_status;  // set when the program should stop (help, version, error)
  std::string message;             // what to print: usage/version on stdout, errors on stderr
};

ParseResult parse_options(int argc, const char* const* argv);

}  // namespace vortex::app
