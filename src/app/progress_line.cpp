/*
 * Shows on one terminal line how far a run has come, and erases it at the end. Each update gets
 * the current tick, skips the call if the last write was too recent, and otherwise overwrites the
 * line with what progress_text computes. written_ says whether a line is on show, which lets the
 * first update through at once and makes clear harmless when repeated.
 */
#include "app/progress_line.h"

#include <unistd.h>

#include <algorithm>

#include "demo/sequence.h"

namespace vortex::app {

std::string progress_text(const std::string& what, std::uint64_t tick, std::uint64_t total,
                          const std::vector<std::uint64_t>& scene_starts, double elapsed,
                          std::uint64_t from) {
  // std::clamp needs its low bound no higher than its high one, hence the min in case from lies
  // past total.
  tick = std::clamp(tick, std::min(from, total), total);
  const auto after = std::upper_bound(scene_starts.begin(), scene_starts.end(), tick);
  // Counts the starts at or before tick, so a tick exactly on a start belongs to the new scene.
  // The starts must be sorted; max gives scene 1 before the first.
  const int scene = std::max(1, static_cast<int>(after - scene_starts.begin()));
  const std::uint64_t done = tick - std::min(from, total);
  const std::uint64_t length = total - std::min(from, total);
  const int percent = length == 0 ? 100 : static_cast<int>(done * 100 / length);
  std::string left = "?";
  if (done > 0 && elapsed > 0) {
    // Assumes a steady pace: 10 s for 200 ticks with 800 to go gives 40 s, shown as 0:40.
    const auto seconds = static_cast<long long>(
        elapsed * static_cast<double>(total - tick) / static_cast<double>(done) + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    left = text;
  }
  char line[160];
  std::snprintf(line, sizeof line, "vortex: %s: %s, %d%%, %s left", what.c_str(),
                std::string(demo::scene_name(scene)).c_str(), percent, left.c_str());
  return line;
}

bool ProgressLine::is_terminal(std::FILE* out) {
  return ::isatty(::fileno(out)) == 1;
}

// A to of 0 means the end of the timeline. out must stay open as long as this object, whose
// destructor may write to it.
ProgressLine::ProgressLine(std::FILE* out, std::string what, const demo::Timeline& timeline,
                           std::uint64_t from, std::uint64_t to)
    : out_(out),
      what_(std::move(what)),
      scene_starts_(timeline.scene_starts.begin(), timeline.scene_starts.end()),
      from_(from),
      total_(to != 0 ? to : timeline.end) {
  start_ = last_ = std::chrono::steady_clock::now();
}

ProgressLine::~ProgressLine() {
  clear();
}

void ProgressLine::update(std::uint64_t t) {
  const auto now = std::chrono::steady_clock::now();
  if (written_ && now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Carriage return, the text, and the rest of the line erased.
  std::fprintf(out_, "\r%s\033[K",
               progress_text(what_, t, total_, scene_starts_, elapsed, from_).c_str());
  std::fflush(out_);
  written_ = true;
}

void ProgressLine::clear() {
  if (!written_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  written_ = false;
}

}  // namespace vortex::app
