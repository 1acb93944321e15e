#include "export/frames_exporter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/frame_times.h"
#include "export/png_writer.h"

namespace vortex::exporting {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListName = "frames.txt";
constexpr const char* kListHeader =
    "# ffmpeg -f concat -i frames.txt: each picture shows for its duration in seconds from the "
    "tick in its name; the last is named twice so that its duration counts\n";

}  // namespace

std::string frame_file_name(std::uint64_t tick) {
  char name[32];
  std::snprintf(name, sizeof name, "tick-%06llu.png", static_cast<unsigned long long>(tick));
  return name;
}

std::string seconds_text(std::uint64_t microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%06llu",
                static_cast<unsigned long long>(microseconds / 1000000),
                static_cast<unsigned long long>(microseconds % 1000000));
  return text;
}

FramesExporter::~FramesExporter() {
  discard();
}

void FramesExporter::open() {
  const std::string path = dir_.string();
  if (opened_) fail(path, "the export is already in use");
  check();
  opened_ = true;
  std::error_code code;
  for (fs::path missing = dir_; !missing.empty() && !fs::exists(missing, code);
       missing = missing.parent_path()) {
    if (missing == missing.parent_path()) break;
    created_dirs_.push_back(missing);
  }
  if (!fs::create_directories(dir_, code) && code) {
    created_dirs_.clear();
    fail(path, code.message());
    return check();
  }
  if (!fs::is_directory(dir_, code)) {
    created_dirs_.clear();
    fail(path, std::strerror(ENOTDIR));
    return check();
  }
  const fs::path list = dir_ / kListName;
  list_ = std::fopen((list.string() + ".part").c_str(), "wb");
  if (list_ == nullptr) {
    fail(list.string(), std::strerror(errno));
    discard();
    return check();
  }
  list_created_ = true;
  std::fputs(kListHeader, list_);
}

void FramesExporter::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  check();
  if (list_ == nullptr) return;
  const std::uint64_t shown_from = recorder_.current_start();
  const std::optional<FrameStart> start = recorder_.observe(t, screen);
  if (!start) return;
  if (recorder_.frame_count() > 1) write_duration(shown_from, start->tick);
  write_picture(start->tick, screen);
  if (!ok()) {
    discard();  // the first failure stops the export
    return check();
  }
}

void FramesExporter::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (list_ == nullptr && ok()) fail("cannot write the frames: the export is not open");
  if (ok() && recorder_.empty()) {
    recorder_.observe(end_tick, screen);
    write_picture(0, screen);
  }
  if (ok()) {
    write_duration(recorder_.current_start(), std::max(end_tick, recorder_.last_tick_seen()));
    std::fprintf(list_, "file '%s'\n", frame_file_name(recorder_.current_start()).c_str());
  }
  close_list();
  if (!ok()) {
    discard();
    return check();
  }
  written_.clear();
  created_dirs_.clear();
}

void FramesExporter::write_picture(std::uint64_t tick, const gfx::Screen& screen) {
  if (!ok()) return;
  const std::string name = frame_file_name(tick);
  std::string error;
  if (!write_png((dir_ / name).string(), screen, 1, 1, true, &error)) return fail(error);
  written_.push_back(tick);
  std::fprintf(list_, "file '%s'\n", name.c_str());
}

void FramesExporter::write_duration(std::uint64_t start, std::uint64_t end) {
  if (!ok()) return;
  std::fprintf(list_, "duration %s\n",
               seconds_text(frame_duration_microseconds(start, end)).c_str());
  if (std::ferror(list_) != 0) fail((dir_ / kListName).string(), std::strerror(errno));
}

void FramesExporter::close_list() {
  if (list_ == nullptr) return;
  const fs::path list = dir_ / kListName;
  const bool flushed = std::fflush(list_) == 0 && std::ferror(list_) == 0;
  const int flush_errno = errno;
  const bool closed = std::fclose(list_) == 0;
  list_ = nullptr;
  if (!flushed || !closed) return fail(list.string(), std::strerror(flushed ? errno : flush_errno));
  if (!ok()) return;
  if (std::rename((list.string() + ".part").c_str(), list.c_str()) != 0) {
    return fail(list.string(), std::strerror(errno));
  }
  list_created_ = false;
}

void FramesExporter::discard() {
  if (list_ != nullptr) std::fclose(list_);
  list_ = nullptr;
  std::error_code ignored;
  if (list_created_) fs::remove(dir_ / (std::string(kListName) + ".part"), ignored);
  list_created_ = false;
  for (std::uint64_t tick : written_) fs::remove(dir_ / frame_file_name(tick), ignored);
  written_.clear();
  for (const fs::path& dir : created_dirs_) fs::remove(dir, ignored);  // only when empty
  created_dirs_.clear();
}

}  // namespace vortex::exporting
