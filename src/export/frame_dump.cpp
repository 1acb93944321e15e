/*
 * Writes a PNG of the screen for each tick it is told of and one more at the end. The constructor
 * makes the directory, so the later writes need only build a path.
 */
#include "export/frame_dump.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "export/export_error.h"
#include "export/png_schedule.h"

namespace vortex::exporting {

std::string frame_file(const std::string& dir, std::uint64_t t) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(t));
  return (std::filesystem::path(dir) / name).string();
}

FrameDump::FrameDump(std::string dir) : dir_(std::move(dir)) {
  std::error_code ec;
  // A directory that is already there sets no error, so only a real failure throws.
  std::filesystem::create_directories(dir_, ec);
  if (ec) throw ExportError("cannot create directory '" + dir_ + "': " + ec.message());
}

void FrameDump::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  write_screen_png(frame_file(dir_, t), screen);
}

void FrameDump::finish(const gfx::Screen& screen) {
  write_screen_png((std::filesystem::path(dir_) / "frame_end.png").string(), screen);
}

}  // namespace vortex::exporting
