/*
 * Checks the per-scene timing from recording to printed report. Drawings and scene boundaries go
 * into a SceneTiming, which yields one SceneFigures for each scene. The other functions work on
 * such entries: headless ticks are attached by scene number, the scenes are summed into one
 * whole-run entry, and rows, verdict and report are made from them. Times are nanosecond counts
 * passed in by the tests, so no result depends on a real clock.
 */
#include "app/scene_timing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vortex::app {
namespace {

constexpr std::int64_t kMs = 1000000;
constexpr std::int64_t kS = 1000 * kMs;

// The drawing's CPU time comes last, after the scene's CPU and wall times, so calls that leave it
// out get 0. An empty headless means the scene has no reference count.
SceneFigures figures(int scene, std::uint64_t ticks, std::optional<std::uint64_t> headless,
                     std::int64_t drawing_ns = 0, std::int64_t cpu_ns = 0, std::int64_t wall_ns = 0,
                     std::int64_t drawing_cpu_ns = 0) {
  SceneFigures f;
  f.scene = scene;
  f.ticks = ticks;
  f.headless_ticks = headless;
  f.longest_drawing_ns = drawing_ns;
  f.longest_drawing_cpu_ns = drawing_cpu_ns;
  f.cpu_ns = cpu_ns;
  f.wall_ns = wall_ns;
  return f;
}

TEST(SceneTiming, EachSceneRunsFromItsStartToTheNextAndKeepsItsLongestDrawing) {
  SceneTiming timing;
  timing.drawing(50 * kMs, 50 * kMs);  // before any scene: counts for none
  // The pair is wall time, then CPU time, both running totals: only the difference between two
  // boundaries reaches the figures.
  timing.begin(1, 0, {10 * kS, 2 * kS});
  timing.drawing(3 * kMs, 3 * kMs);
  timing.drawing(5 * kMs, 2 * kMs);  // the longest, though not the most CPU
  timing.drawing(4 * kMs, 4 * kMs);
  // Beginning scene 2 also closes scene 1 with these readings: 73 - 0 ticks, 14 - 10 = 4 s of wall
  // time, 40 ms of CPU.
  timing.begin(2, 73, {14 * kS, 2 * kS + 40 * kMs});
  timing.drawing(7 * kMs, 6 * kMs);
  timing.end(486, {37 * kS, 2 * kS + 500 * kMs});
  timing.end(999, {99 * kS, 9 * kS});  // nothing in progress: no effect
  timing.drawing(60 * kMs, 60 * kMs);

  const std::vector<SceneFigures>& scenes = timing.scenes();
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].scene, 1);
  EXPECT_EQ(scenes[0].ticks, 73u);
  EXPECT_EQ(scenes[0].longest_drawing_ns, 5 * kMs);
  EXPECT_EQ(scenes[0].longest_drawing_cpu_ns, 2 * kMs);  // of that same stretch
  EXPECT_EQ(scenes[0].wall_ns, 4 * kS);
  EXPECT_EQ(scenes[0].cpu_ns, 40 * kMs);
  EXPECT_EQ(scenes[1].scene, 2);
  EXPECT_EQ(scenes[1].ticks, 413u);
  EXPECT_EQ(scenes[1].longest_drawing_ns, 7 * kMs);
  EXPECT_EQ(scenes[1].longest_drawing_cpu_ns, 6 * kMs);
  EXPECT_EQ(scenes[1].wall_ns, 23 * kS);
  EXPECT_EQ(scenes[1].cpu_ns, 460 * kMs);
  EXPECT_FALSE(scenes[0].headless_ticks);
}

TEST(SceneTiming, AttachesTheHeadlessTicksByScene) {
  // A run started at scene 3 and ended by Escape in scene 4.
  std::vector<SceneFigures> run = {figures(3, 170, {}), figures(4, 12, {})};
  // The list starts with scene 1, so scene n takes entry n - 1, wherever the run itself began:
  // scene 3 gets 170.
  attach_headless_ticks(run, {73, 413, 170, 340, 57, 176, 510, 148});
  EXPECT_EQ(run[0].headless_ticks, 170u);
  EXPECT_EQ(run[1].headless_ticks, 340u);

  std::vector<SceneFigures> beyond = {figures(2, 413, {}), figures(8, 148, {})};
  attach_headless_ticks(beyond, {73, 413});  // a reference run that ended early
  EXPECT_EQ(beyond[0].headless_ticks, 413u);
  EXPECT_FALSE(beyond[1].headless_ticks);
}

TEST(SceneTiming, TheWholeRunSumsTheScenesAndKeepsTheLongestDrawingOfAny) {
  const std::vector<SceneFigures> run = {figures(1, 73, 73, 2 * kMs, 10 * kMs, 4 * kS, 2 * kMs),
                                         figures(2, 414, 413, 9 * kMs, 300 * kMs, 23 * kS, 8 * kMs),
                                         figures(3, 170, 170, 4 * kMs, 90 * kMs, 9 * kS, 4 * kMs)};
  // Ticks and times add up, but the longest drawing is the maximum, 9 ms, paired with the 8 ms of
  // CPU from the same scene.
  const SceneFigures total = whole_run(run);
  EXPECT_EQ(total.scene, 0);
  EXPECT_EQ(total.ticks, 657u);
  EXPECT_EQ(total.headless_ticks, 656u);
  EXPECT_EQ(total.longest_drawing_ns, 9 * kMs);
  EXPECT_EQ(total.longest_drawing_cpu_ns, 8 * kMs);
  EXPECT_EQ(total.cpu_ns, 400 * kMs);
  EXPECT_EQ(total.wall_ns, 36 * kS);

  // One scene without a headless count leaves the whole sum empty, since a partial sum could not
  // be compared with all the ticks.
  EXPECT_FALSE(whole_run({figures(1, 73, 73), figures(2, 5, {})}).headless_ticks);
  EXPECT_FALSE(whole_run({}).headless_ticks);
}

TEST(SceneTiming, ARowGivesTicksMillisecondsSecondsAndTheCpuShare) {
  // The share is CPU over wall time: 345 / 22684 ms = 1.52 %.
  EXPECT_EQ(timing_row(figures(2, 413, 413, 812345, 345 * kMs, 22684 * kMs, 790123)),
            "timing: spiral        413       413         0.812 ms  ( 0.790 ms)     0.345 s     "
            "22.684 s    1.52 %");
  // Scene 0 is labelled as the whole run, a missing headless count prints as a dash, and zero wall
  // time gives a share of 0.00 %.
  EXPECT_EQ(timing_row(figures(0, 1887, {}, 0, 0, 0)),
            "timing: whole run    1887         -         0.000 ms  ( 0.000 ms)     0.000 s      "
            "0.000 s    0.00 %");
}

TEST(SceneTiming, TheColumnHeadsLineUpWithTheRows) {
  const std::string header = timing_header();
  const std::string row = timing_row(figures(7, 510, 510, 999 * kMs, 9 * kS, 99 * kS, 99 * kMs));
  EXPECT_EQ(header.size(), row.size()) << header << '\n' << row;
  for (const char* head :
       {"scene", "ticks", "headless", "longest drawing", "(its cpu)", "cpu/wall"}) {
    EXPECT_NE(header.find(head), std::string::npos) << head;
  }
}

TEST(SceneTiming, TheVerdictNamesEveryScenePastOrShortOfItsHeadlessTicks) {
  // Scene 3 has no headless count, so its 9 ticks are not held against it.
  EXPECT_EQ(tick_verdict({figures(1, 73, 73), figures(2, 413, 413), figures(3, 9, {})}),
            "timing: every scene took its headless ticks");
  EXPECT_EQ(tick_verdict({figures(1, 73, 73), figures(5, 59, 57), figures(8, 3, 148)}),
            "timing: off the headless ticks: sweeps +2, finale -145");
}

TEST(SceneTiming, TheReportIsHeaderScenesWholeRunAndVerdict) {
  std::ostringstream out;
  write_timing_report(out, {figures(1, 73, 73, kMs, kMs, 4 * kS), figures(2, 413, 413)});
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << out.str();
  EXPECT_EQ(lines[0], timing_header());
  EXPECT_EQ(lines[1].rfind("timing: opening ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("timing: spiral ", 0), 0u);
  // Both sums are 73 + 413 = 486.
  EXPECT_EQ(lines[3].rfind("timing: whole run     486       486 ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "timing: every scene took its headless ticks");
}

}  // namespace
}  // namespace vortex::app
