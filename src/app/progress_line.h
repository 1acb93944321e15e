// The line that shows how far a long export has come, on a terminal's standard error:
// "vortex: video: torus, 34%, 0:12 left", rewritten in place and cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/checkpoint.h"

namespace vortex::app {

// The text for tick `tick` of an export from tick `from` to tick `total` of a run whose scenes
// start at `scene_starts` (ticks, in order), `elapsed` seconds after the start: the scene on
// display, the share of the export done, and the time left at the pace so far ("?" until
// there is a pace).
std::string progress_text(const std::string& what, std::uint64_t tick, std::uint64_t total,
                          const std::vector<std::uint64_t>& scene_starts, double elapsed,
                          std::uint64_t from = 0);

class ProgressLine {
 public:
  // A line on out (a terminal) for a run with this timeline, the export holding ticks from
  // `from` to `to` (0: the run's end).
  ProgressLine(std::FILE* out, std::string what, const demo::Timeline& timeline,
               std::uint64_t from = 0, std::uint64_t to = 0);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  static bool is_terminal(std::FILE* out);
  // The export has reached tick t; the line is rewritten at most a few times a second.
  void update(std::uint64_t t);
  // Clears the line.
  void clear();

 private:
  std::FILE* out_;
  std::string what_;
  bool written_ = false;
  std::vector<std::uint64_t> scene_starts_;
  std::uint64_t from_ = 0;
  std::uint64_t total_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace vortex::app
