// One PNG per tick of the virtual clock, for turning a run into a video.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/screen.h"

namespace vortex::exporting {

// The file of tick t in dir: dir/frame_000001.png for t = 1.
std::string frame_file(const std::string& dir, std::uint64_t t);

// Writes dir/frame_<t>.png with the screen as it stands when the counter reaches t, and
// dir/frame_end.png with the screen at the end of the run. Creates dir when missing.
// Throws ExportError when a file cannot be written.
class FrameDump {
 public:
  explicit FrameDump(std::string dir);

  void on_tick(std::uint64_t t, const gfx::Screen& screen);
  void finish(const gfx::Screen& screen);

 private:
  std::string dir_;
};

}  // namespace vortex::exporting
