// The lines that say what a run's exports made, one per export once it is in place:
// "vortex: wrote demo.mp4 (1600×1200 H.264, 103.64 s, 16.8 MB)". None for an export to the
// standard output, which carries the export itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"

namespace vortex::app {

// "512 B", "9.21 kB", "1.07 MB", "16.8 MB": three significant digits, powers of 1000.
std::string size_text(std::uint64_t bytes);

// "vortex: wrote PATH (WHAT, SIZE)"; without the size when there is none to give (a device).
std::string written_line(const std::string& path, const std::string& what,
                         const std::uint64_t* bytes);

// The lines for the exports the options asked for, as they now are on the disk, in the order
// they were made.
std::vector<std::string> written_lines(const Options& options);

}  // namespace vortex::app
