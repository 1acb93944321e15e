/*
 * Writes a frame's picture when the frame starts but its duration only once the next frame or
 * finish closes it, so the list alternates between the two lines. The calls run open, on_tick,
 * finish, commit: finish commits the list into the set and prepares the set, and commit puts it in
 * place. The first failure is recorded, the write helpers then do nothing, and what was made is
 * discarded.
 */
#include "export/frames_exporter.h"

#include <algorithm>

#include "export/frame_times.h"
#include "export/output_file.h"
#include "export/png_writer.h"

namespace vortex::exporting {
namespace {

constexpr const char* kListName = "frames.txt";
constexpr const char* kListHeader =
    "# ffmpeg -f concat -i frames.txt: each picture shows for its duration in seconds from the "
    "tick in its name; the durations add up to the export\n";

}  // namespace

std::string frame_file_name(std::uint64_t tick) {
  char name[32];
  std::snprintf(name, sizeof name, "tick-%06llu.png", static_cast<unsigned long long>(tick));
  return name;
}

std::string seconds_text(std::uint64_t microseconds) {
  char text[32];
  // The remainder needs its leading zeros: 1054925 splits into 1 and 54925 and must read 1.054925,
  // not 1.54925.
  std::snprintf(text, sizeof text, "%llu.%06llu",
                static_cast<unsigned long long>(microseconds / 1000000),
                static_cast<unsigned long long>(microseconds % 1000000));
  return text;
}

FramesExporter::~FramesExporter() = default;

void FramesExporter::open() {
  if (opened_) fail(dir_, "the export is already in use");
  check();
  // Set before the directory is touched and not cleared on failure, so an exporter gets one
  // attempt.
  opened_ = true;
  std::string reason;
  if (!set_.open(dir_, &reason) || !list_.open_in(set_, kListName, &reason)) {
    fail(reason);
    set_.discard();
    return check();
  }
  std::fputs(kListHeader, list_.stream());
}

void FramesExporter::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  check();
  if (list_.stream() == nullptr) return;
  const std::optional<FrameStart> start = recorder_.observe(t, screen);
  if (!start) return;
  // The closed frame's duration has to come before the new picture's line, because a duration in
  // the list belongs to the file named above it.
  if (const std::optional<ShownFrame> closed = recorder_.closed()) {
    write_duration(closed->start, closed->end);
  }
  write_picture(start->tick, screen);
  if (!ok()) {
    discard();  // the first failure stops the export
    return check();
  }
}

void FramesExporter::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (list_.stream() == nullptr && ok()) fail("cannot write the frames: the export is not open");
  if (ok()) {
    // Asked before the recorder finishes, which itself starts a frame when no tick was shown. No
    // on_tick wrote that frame's picture, so it is written here.
    const bool none_shown = recorder_.empty();
    const ShownFrame last = recorder_.finish(end_tick, screen);
    if (none_shown) write_picture(last.start, screen);
    write_duration(last.start, last.end);
  }
  std::string reason;
  // The list is a member of the set, so it is committed first; if that fails, the set is not
  // prepared.
  if (ok() && (!list_.commit(&reason) || !set_.prepare(&reason))) fail(reason);
  if (!ok()) {
    discard();
    return check();
  }
}

void FramesExporter::commit() {
  check();
  std::string reason;
  if (!set_.commit(kListName, &reason)) {
    fail(reason);
    discard();
  }
  check();
}

void FramesExporter::write_picture(std::uint64_t tick, const gfx::Screen& screen) {
  if (!ok()) return;
  const std::string name = frame_file_name(tick);
  std::string error;
  OutputFile picture;
  if (!picture.open_in(set_, name, &error) || !write_png(picture, screen, 1, 1, true, &error)) {
    return fail(error);
  }
  std::fprintf(list_.stream(), "file '%s'\n", name.c_str());
}

void FramesExporter::write_duration(std::uint64_t start, std::uint64_t end) {
  if (!ok()) return;
  std::fprintf(list_.stream(), "duration %s\n",
               seconds_text(frame_duration_microseconds(start, end)).c_str());
}

void FramesExporter::discard() {
  list_.discard();
  set_.discard();
}

}  // namespace vortex::exporting
