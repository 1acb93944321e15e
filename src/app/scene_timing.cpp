/*
 * Turns counter and clock readings into one record per scene, then into a text table. begin and
 * end bracket a scene, and drawing reports in between update the open record, which reaches the
 * list only when it is closed. Headless ticks are attached to the closed records afterwards,
 * before the report is written, because the total and the verdict both read them.
 */
#include "app/scene_timing.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "demo/sequence.h"

namespace vortex::app {

namespace {

std::string label(int scene) {
  return scene == 0 ? std::string("whole run") : std::string(demo::scene_name(scene));
}

double milliseconds(std::int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}

double seconds(std::int64_t ns) {
  return static_cast<double>(ns) / 1e9;
}

}  // namespace

void SceneTiming::begin(int scene, std::uint64_t ticks, ClockReading at) {
  // The old scene closes on the same reading that opens the new one, so no time falls between two
  // scenes.
  end(ticks, at);
  current_ = SceneFigures{};
  current_->scene = scene;
  start_ticks_ = ticks;
  start_ = at;
}

void SceneTiming::drawing(std::int64_t ns, std::int64_t cpu_ns) {
  // On a tie the earlier stretch stays. The CPU time kept belongs to the longest stretch by wall
  // time, even if another used more CPU.
  if (!current_ || ns <= current_->longest_drawing_ns) return;
  current_->longest_drawing_ns = ns;
  current_->longest_drawing_cpu_ns = cpu_ns;
}

void SceneTiming::end(std::uint64_t ticks, ClockReading at) {
  // A second call does nothing, so TimingProbe::finish may follow an on_end that already closed
  // the scene.
  if (!current_) return;
  // The subtraction is unsigned: ticks must not be below the count given to begin, or it wraps.
  current_->ticks = ticks - start_ticks_;
  current_->wall_ns = at.wall_ns - start_.wall_ns;
  current_->cpu_ns = at.cpu_ns - start_.cpu_ns;
  scenes_.push_back(*current_);
  current_.reset();
}

void attach_headless_ticks(std::vector<SceneFigures>& figures,
                           const std::vector<std::uint64_t>& per_scene) {
  for (SceneFigures& f : figures) {
    // Scene 0 wraps to a huge index here, so the range test below must come before the lookup.
    const auto index = static_cast<std::size_t>(f.scene - 1);
    if (f.scene >= 1 && index < per_scene.size()) f.headless_ticks = per_scene[index];
  }
}

SceneFigures whole_run(const std::vector<SceneFigures>& figures) {
  SceneFigures total;
  std::uint64_t headless = 0;
  bool all_headless = !figures.empty();
  for (const SceneFigures& f : figures) {
    total.ticks += f.ticks;
    total.cpu_ns += f.cpu_ns;
    total.wall_ns += f.wall_ns;
    if (f.longest_drawing_ns > total.longest_drawing_ns) {
      total.longest_drawing_ns = f.longest_drawing_ns;
      total.longest_drawing_cpu_ns = f.longest_drawing_cpu_ns;
    }
    if (f.headless_ticks) {
      headless += *f.headless_ticks;
    } else {
      all_headless = false;
    }
  }
  if (all_headless) total.headless_ticks = headless;
  return total;
}

std::string timing_header() {
  char text[128];
  std::snprintf(text, sizeof text, "timing: %-9s  %6s  %8s  %15s  %11s  %10s  %11s  %8s", "scene",
                "ticks", "headless", "longest drawing", "(its cpu)", "cpu time", "wall time",
                "cpu/wall");
  return text;
}

std::string timing_row(const SceneFigures& f) {
  const std::string headless =
      f.headless_ticks ? std::to_string(*f.headless_ticks) : std::string("-");
  // CPU time covers all the process's threads, so the share can pass 100: 3 s of CPU in 2 s of
  // wall time gives 150.00 %.
  const double share =
      f.wall_ns > 0 ? 100.0 * static_cast<double>(f.cpu_ns) / static_cast<double>(f.wall_ns) : 0.0;
  char text[160];
  // Each number and its unit together fill the header's column: 12 digits' width plus " ms" makes
  // the 15 of "longest drawing".
  std::snprintf(text, sizeof text,
                "timing: %-9s  %6llu  %8s  %12.3f ms  (%6.3f ms)  %8.3f s  %9.3f s  %6.2f %%",
                label(f.scene).c_str(), static_cast<unsigned long long>(f.ticks), headless.c_str(),
                milliseconds(f.longest_drawing_ns), milliseconds(f.longest_drawing_cpu_ns),
                seconds(f.cpu_ns), seconds(f.wall_ns), share);
  return text;
}

std::string tick_verdict(const std::vector<SceneFigures>& figures) {
  std::string off;
  for (const SceneFigures& f : figures) {
    if (!f.headless_ticks || *f.headless_ticks == f.ticks) continue;
    // Signed before subtracting, so 230 ticks against 236 give -6; to_string writes that minus,
    // and only a plus is added by hand.
    const long long difference =
        static_cast<long long>(f.ticks) - static_cast<long long>(*f.headless_ticks);
    off += (off.empty() ? " " : ", ") + label(f.scene) + (difference > 0 ? " +" : " ") +
           std::to_string(difference);
  }
  if (off.empty()) return "timing: every scene took its headless ticks";
  return "timing: off the headless ticks:" + off;
}

void write_timing_report(std::ostream& out, const std::vector<SceneFigures>& figures) {
  out << timing_header() << '\n';
  for (const SceneFigures& f : figures) out << timing_row(f) << '\n';
  out << timing_row(whole_run(figures)) << '\n' << tick_verdict(figures) << '\n';
}

}  // namespace vortex::app
