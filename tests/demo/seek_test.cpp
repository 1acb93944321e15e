// Seeks against whole runs: the screen at the landing of every seek to a tick is the picture a
// whole run has on display during that tick (its screen as its counter first reaches the tick
// after), and the waits after it are the whole run's.
#include "demo/seek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/checkpoint.h"
#include "demo/run.h"
#include "demo/scenes.h"
#include "demo/sequence.h"
#include "demo/state_recorder.h"
#include "export/crc.h"
#include "export/trace.h"
#include "platform/headless_host.h"
#include "services/clock.h"
#include "services/runtime.h"

namespace vortex::demo {
namespace {

struct ScreenCrc {
  std::uint32_t pixels = 0;
  std::uint32_t palette = 0;
  bool operator==(const ScreenCrc&) const = default;
};

ScreenCrc crc_of(const gfx::Screen& screen) {
  return {exporting::pixels_crc(screen), exporting::palette_crc(screen)};
}

// Every wait as the trace prints it, numbered by the run's own count of waits.
class WaitLines : public services::WaitObserver {
 public:
  explicit WaitLines(const services::Pacing& pacing) : pacing_(pacing) {}
  void on_wait(services::WaitKind kind, std::uint64_t ticks, const gfx::Screen& screen) override {
    if (muted) return;
    lines.push_back(exporting::trace_wait_line(pacing_.wait_calls(), kind, ticks,
                                               exporting::pixels_crc(screen),
                                               exporting::palette_crc(screen)));
  }
  void on_end(std::uint64_t ticks, const gfx::Screen& screen) override {
    lines.push_back(exporting::trace_end_line(ticks, exporting::pixels_crc(screen),
                                              exporting::palette_crc(screen)));
  }
  std::function<bool()> muted_when;
  bool muted = false;
  std::vector<std::string> lines;

 private:
  const services::Pacing& pacing_;
};

// One whole run on the headless host: the screen as the counter first reaches each tick, and
// every wait line.
struct WholeRun {
  std::vector<ScreenCrc> at_tick;  // at_tick[t]: as the counter first reaches t (t >= 1)
  std::vector<std::string> lines;
  std::uint64_t end = 0;

  WholeRun() {
    platform::HeadlessHost host;
    auto screen = std::make_unique<gfx::Screen>();
    auto runtime = std::make_unique<services::Runtime>(host, *screen);
    auto demo = std::make_unique<Demo>(*runtime);
    WaitLines waits(runtime->pacing);
    runtime->pacing.set_observer(&waits);
    at_tick.push_back(crc_of(*screen));
    host.set_tick_listener(
        [&](std::uint64_t, const gfx::Screen& s) { at_tick.push_back(crc_of(s)); });
    try {
      run_demo(*demo);
    } catch (const services::ProgramEnd&) {
    }
    lines = std::move(waits.lines);
    end = host.tick_count();
  }

  // The lines from the wait numbered first_wait on.
  std::vector<std::string> lines_from(std::uint64_t first_wait) const {
    return {lines.begin() + static_cast<std::ptrdiff_t>(first_wait - 1), lines.end()};
  }
};

const WholeRun& whole_run() {
  static const WholeRun run;
  return run;
}

const CheckpointTable& table() {
  static const CheckpointTable t = CheckpointTable::record();
  return t;
}

// Ends a scripted play once it has seen what it wanted.
struct Enough {};

// A player host on the virtual clock, as a watcher would drive it: requests made as the
// counter reaches given ticks, paused or playing; it notes every landing.
class ScriptedPlayerHost final : public PlayerHost {
 public:
  struct Landing {
    std::uint64_t tick;
    std::optional<ScreenCrc> shown;  // the screen shown at the landing, when paused
    std::uint64_t wait_calls;        // waits made before the landing
  };

  std::uint64_t tick_count() override { return ticks_; }
  void idle(const gfx::Screen&) override { ++ticks_; }
  std::optional<SeekRequest> take_request() override {
    if (next_ < script.size() && script[next_].first <= ticks_) return script[next_++].second;
    return std::nullopt;
  }
  void set_tick(std::uint64_t t) override {
    ticks_ = t;
    landings.push_back({t, std::nullopt, pacing ? pacing->wait_calls() : 0});
    if (on_landing) on_landing();
  }
  void show(const gfx::Screen& screen) override {
    landings.back().shown = crc_of(screen);
    if (on_show) on_show();
  }
  bool paused() const override { return paused_flag; }
  void set_timeline(const Timeline& t) override { timeline = t; }

  // Escape pressed as the counter reaches a tick.
  void press_escape_at(std::uint64_t t) { escape_at = t; }
  void poll_keys() override {
    if (escape_at && ticks_ >= *escape_at) {
      escape_at.reset();
      deliver_key_byte(services::kEscapeScanCode, 0);
    }
  }
  std::optional<std::uint64_t> escape_at;

  std::vector<std::pair<std::uint64_t, SeekRequest>> script;  // (at tick, request)
  bool paused_flag = false;
  std::function<void()> on_landing;
  std::function<void()> on_show;
  const services::Pacing* pacing = nullptr;
  std::vector<Landing> landings;
  std::optional<Timeline> timeline;

 private:
  std::uint64_t ticks_ = 0;
  std::size_t next_ = 0;
};

// A demo played seekably on a scripted host, with every wait after a landing recorded.
struct SeekablePlay {
  ScriptedPlayerHost player;
  SeekHost host{player};
  std::unique_ptr<gfx::Screen> screen = std::make_unique<gfx::Screen>();
  std::unique_ptr<services::Runtime> runtime = std::make_unique<services::Runtime>(host, *screen);
  std::unique_ptr<Demo> demo = std::make_unique<Demo>(*runtime);
  WaitLines waits{runtime->pacing};
  // The lines since the last landing.
  std::vector<std::string> since_landing;

  SeekablePlay() {
    player.pacing = &runtime->pacing;
    runtime->pacing.set_observer(&waits);
  }

  // The states the seeks start from: the whole table unless another is given.
  const CheckpointTable* states = &table();

  // Plays from start to the end of the run or to Enough; true at the end of the run.
  bool play(SeekTarget start) {
    // A landing starts a new stretch: the lines before it were the fast-forward's or an
    // earlier stretch's.
    std::function<void()> chained = player.on_landing;
    player.on_landing = [&, chained] {
      waits.lines.clear();
      if (chained) chained();
    };
    waits.muted = false;
    try {
      play_seekable(*demo, host, *states, start, nullptr);
    } catch (const services::ProgramEnd&) {
      return true;
    } catch (const Enough&) {
    }
    return false;
  }
};

// Ticks in every scene, at both sides of each scene start, and the last before the end.
std::vector<std::uint64_t> ticks_across_the_run() {
  std::vector<std::uint64_t> ticks;
  for (std::uint64_t t = 0; t < whole_run().end; t += 23) ticks.push_back(t);
  for (std::uint64_t start : table().timeline().scene_starts) {
    if (start >= 2) ticks.push_back(start - 1);
    if (start >= 1) ticks.push_back(start);
    ticks.push_back(start + 1);
  }
  ticks.push_back(whole_run().end - 1);
  return ticks;
}

TEST(CheckpointTableTest, TimelineIsTheWholeRunsScenesAndEnd) {
  platform::HeadlessHost host;
  auto screen = std::make_unique<gfx::Screen>();
  auto runtime = std::make_unique<services::Runtime>(host, *screen);
  auto demo = std::make_unique<Demo>(*runtime);
  std::vector<std::uint64_t> starts;
  try {
    run_sequence(*demo, [&](int) { starts.push_back(host.tick_count()); });
  } catch (const services::ProgramEnd&) {
  }
  const Timeline& timeline = table().timeline();
  EXPECT_EQ(std::vector<std::uint64_t>(timeline.scene_starts.begin(), timeline.scene_starts.end()),
            starts);
  EXPECT_EQ(timeline.end, kRunTicks);
  EXPECT_EQ(starts, std::vector<std::uint64_t>(kSceneStartTicks.begin(), kSceneStartTicks.end()));
  EXPECT_EQ(timeline.scene_at(0), 1);
  EXPECT_EQ(timeline.scene_at(starts[2] - 1), 2);
  EXPECT_EQ(timeline.scene_at(starts[2]), 3);
  EXPECT_EQ(timeline.scene_at(5000), 8);
}

TEST(CheckpointTableTest, SavesEachSceneStartAndSpiralPassesInRunOrder) {
  const std::vector<Checkpoint>& saved = table().checkpoints();
  for (int scene = 1; scene <= kSceneCount; ++scene) {
    EXPECT_EQ(table().scene_start(scene).position, (Position{scene, 0}));
    EXPECT_EQ(table().scene_start(scene).tick, table().timeline().scene_starts[scene - 1]);
  }
  // The spiral's 600 passes (0 to 599), the torus's 170 (0 to 169) and the particles' 510 (1 to
  // 510) can be resumed part-way.
  EXPECT_EQ(saved.size(), static_cast<std::size_t>(kSceneCount + 599 / kPassesBetweenCheckpoints +
                                                   169 / kPassesBetweenCheckpoints +
                                                   510 / kPassesBetweenCheckpoints));
  for (std::size_t i = 1; i < saved.size(); ++i) {
    EXPECT_LE(saved[i - 1].tick, saved[i].tick);
    EXPECT_LT(saved[i - 1].wait_calls, saved[i].wait_calls);
  }
  for (std::uint64_t t : {1ull, 73ull, 74ull, 300ull, 1887ull}) {
    EXPECT_LT(table().before(t).tick, t);
    EXPECT_EQ(&table().before(t), &table().before(t + 1 - 1));
  }
  EXPECT_EQ(table().before(0).position, (Position{1, 0}));
}

// The picture on display during tick t.
ScreenCrc shown_during(std::uint64_t t) {
  return whole_run().at_tick[t + 1];
}

TEST(SeekTest, LandsOnTheWholeRunsPictureOfTheTickAcrossEveryScene) {
  for (std::uint64_t t : ticks_across_the_run()) {
    SeekablePlay play;
    play.player.paused_flag = true;
    play.player.on_show = [] { throw Enough{}; };
    play.play({t, 0});
    ASSERT_EQ(play.player.landings.size(), 1u) << "tick " << t;
    EXPECT_EQ(play.player.landings[0].tick, t);
    EXPECT_EQ(play.player.landings[0].shown, shown_during(t)) << "tick " << t;
  }
}

TEST(SeekTest, TheFarthestSeekOfEveryStretchLandsOnTheWholeRunsScreen) {
  const std::vector<Checkpoint>& saved = table().checkpoints();
  for (std::size_t i = 0; i + 1 < saved.size(); ++i) {
    // The tick as the next state is saved, and one beyond, which starts from that state.
    for (std::uint64_t t : {saved[i + 1].tick, saved[i + 1].tick + 1}) {
      if (t == 0) continue;
      SeekablePlay play;
      play.player.paused_flag = true;
      play.player.on_show = [] { throw Enough{}; };
      play.play({t, 0});
      ASSERT_EQ(play.player.landings.size(), 1u) << "tick " << t;
      EXPECT_EQ(play.player.landings[0].shown, shown_during(t))
          << "tick " << t << " from scene " << table().before(t).position.scene << " pass "
          << table().before(t).position.pass;
    }
  }
}

// A table still filling, as the page's worker or the window's recorder fill it: every state up
// to the tick, the one at the run's start included again as the recording sends it.
CheckpointTable filled_through(std::uint64_t tick) {
  CheckpointTable filling = CheckpointTable::starting();
  for (const Checkpoint& c : table().checkpoints()) {
    if (c.tick > tick) break;
    filling.add(c);
  }
  return filling;
}

// The page's table, filled from a worker while the run plays: seeks before a state is there
// start from an earlier one and land as exactly, and the play after them is the whole run's.
TEST(SeekTest, ATableStillFillingLandsAsExactlyFromItsLatestState) {
  const std::vector<Checkpoint>& saved = table().checkpoints();
  const CheckpointTable empty = CheckpointTable::starting();
  EXPECT_FALSE(empty.complete());
  EXPECT_EQ(empty.checkpoints().size(), 1u);
  EXPECT_EQ(empty.timeline().end, kRunTicks);
  // The scenes are where a whole run has them before any state has come.
  EXPECT_EQ(empty.timeline().scene_starts, table().timeline().scene_starts);
  EXPECT_EQ(empty.timeline().scene_at(1500), 7);
  EXPECT_EQ(empty.timeline().scene_at(1850), 8);
  CheckpointTable filling = filled_through(560);
  const std::size_t added = filling.checkpoints().size();
  ASSERT_LT(added, saved.size());
  EXPECT_EQ(filling.checkpoints().back().tick, saved[added - 1].tick);
  EXPECT_TRUE(filling.has_scene_start(3));
  EXPECT_FALSE(filling.has_scene_start(4));
  for (std::uint64_t t : {40ull, 300ull, 600ull, 1300ull}) {
    SeekablePlay play;
    play.states = &filling;
    play.player.paused_flag = true;
    play.player.on_show = [] { throw Enough{}; };
    play.play({t, 0});
    ASSERT_EQ(play.player.landings.size(), 1u) << "tick " << t;
    EXPECT_EQ(play.player.landings[0].shown, shown_during(t)) << "tick " << t;
  }
  SeekablePlay play;
  play.states = &filling;
  play.player.script = {{100, {Command::to_tick, 1500}}};
  ASSERT_TRUE(play.play({0, 0}));
  ASSERT_EQ(play.player.landings.size(), 2u);
  EXPECT_EQ(play.waits.lines, whole_run().lines_from(play.player.landings[1].wait_calls + 1));
  for (std::size_t i = added; i < saved.size(); ++i) filling.add(saved[i]);
  filling.finish(table().timeline().end);
  EXPECT_TRUE(filling.complete());
  EXPECT_EQ(filling.checkpoints().size(), saved.size());
  EXPECT_EQ(filling.timeline().scene_starts, table().timeline().scene_starts);
}

TEST(SeekTest, ThePlayAfterASeekIsTheWholeRunsFromThere) {
  // Back into the spiral, forward into the particles, back across scenes into the torus.
  for (const SeekRequest& request :
       {SeekRequest{Command::to_tick, 300}, SeekRequest{Command::to_tick, 1500},
        SeekRequest{Command::to_tick, 600}, SeekRequest{Command::back, 0},
        SeekRequest{Command::forward, 0}, SeekRequest{Command::previous_scene, 0},
        SeekRequest{Command::next_scene, 0}}) {
    SeekablePlay play;
    play.player.script = {{700, request}};
    ASSERT_TRUE(play.play({0, 0}));
    ASSERT_EQ(play.player.landings.size(), 2u);
    const ScriptedPlayerHost::Landing& landing = play.player.landings[1];
    EXPECT_EQ(play.waits.lines, whole_run().lines_from(landing.wait_calls + 1))
        << "after landing at " << landing.tick;
  }
}

TEST(SeekTest, SeeksOneAfterAnotherEachLandExactly) {
  SeekablePlay play;
  play.player.script = {{100, {Command::to_tick, 1200}}, {1250, {Command::to_tick, 50}},
                        {60, {Command::next_scene, 0}},  {200, {Command::forward, 0}},
                        {300, {Command::start, 0}},      {10, {Command::to_tick, 1886}}};
  play.player.paused_flag = true;
  std::vector<std::optional<ScreenCrc>> expected;
  ASSERT_TRUE(play.play({0, 0}));
  const std::vector<ScriptedPlayerHost::Landing>& landings = play.player.landings;
  ASSERT_EQ(landings.size(), 7u);
  // From tick 60 of the opening the next scene is the spiral.
  const std::uint64_t spiral = table().timeline().scene_starts[1];
  const std::vector<std::uint64_t> ticks = {0, 1200, 50, spiral, 200 + kSeekTicks, 0, 1886};
  for (std::size_t i = 0; i < landings.size(); ++i) {
    EXPECT_EQ(landings[i].tick, ticks[i]) << i;
    EXPECT_EQ(landings[i].shown, shown_during(ticks[i])) << "tick " << ticks[i];
  }
  EXPECT_EQ(play.waits.lines, whole_run().lines_from(landings.back().wait_calls + 1));
}

TEST(SeekTest, SteppingForwardThenBackReturnsTheSamePicture) {
  SeekablePlay play;
  play.player.paused_flag = true;
  play.player.script = {
      {0, {Command::step_forward, 0}}, {0, {Command::step_back, 0}}, {0, {Command::step_back, 0}}};
  play.player.on_show = [&] {
    if (play.player.landings.size() == 4) throw Enough{};
  };
  play.play({640, 0});
  const std::vector<ScriptedPlayerHost::Landing>& landings = play.player.landings;
  ASSERT_EQ(landings.size(), 4u);
  EXPECT_EQ(landings[1].tick, 641u);
  EXPECT_EQ(landings[2].tick, 640u);
  EXPECT_EQ(landings[3].tick, 639u);
  EXPECT_EQ(landings[0].shown, landings[2].shown);
  EXPECT_NE(landings[0].shown, landings[1].shown);
  for (const auto& landing : landings) EXPECT_EQ(landing.shown, shown_during(landing.tick));
}

TEST(SeekTest, ASceneStartPlaysOnAsTheWholeRunFromThatScene) {
  // With every state, with the run's start alone, and with the states up to the torus's first
  // half: a scene's start not there yet is reached from the latest state before the scene.
  const CheckpointTable start_only = CheckpointTable::starting();
  const CheckpointTable part = filled_through(560);
  for (const CheckpointTable* states : {&table(), &start_only, &part}) {
    for (int scene = 1; scene <= kSceneCount; ++scene) {
      SeekablePlay play;
      play.states = states;
      play.player.paused_flag = true;
      ASSERT_TRUE(play.play({0, scene}));
      const ScriptedPlayerHost::Landing& landing = play.player.landings[0];
      const std::string where = "scene " + std::to_string(scene) + " from " +
                                std::to_string(states->checkpoints().size());
      EXPECT_EQ(landing.tick, table().timeline().scene_starts[scene - 1]) << where;
      // A later scene lands as it begins; the first at the run's first wait, its first picture.
      EXPECT_EQ(landing.wait_calls, scene > 1 ? table().scene_start(scene).wait_calls : 1) << where;
      EXPECT_EQ(landing.shown,
                scene > 1 ? crc_of(table().scene_start(scene).screen) : shown_during(0))
          << where;
      EXPECT_EQ(play.waits.lines, whole_run().lines_from(landing.wait_calls + 1)) << where;
    }
  }
  SeekablePlay play;
  play.play({0, 0});
  EXPECT_EQ(play.player.timeline->end, whole_run().end);
}

// The run core's seekable run: --start-at a moment, seeks, Escape after a seek.
// A run of the run core on a scripted player, with the waits since its last landing.
struct ScriptedRun {
  explicit ScriptedRun(const std::function<std::unique_ptr<Run>(PlayerHost&)>& make)
      : run(make(player)), waits(run->runtime.pacing) {
    run->runtime.pacing.set_observer(&waits);
    player.pacing = &run->runtime.pacing;
    player.on_landing = [this] { waits.lines.clear(); };
  }
  // Every wait after the last landing is the whole run's.
  void expect_whole_run_after_landing() const {
    ASSERT_FALSE(player.landings.empty());
    EXPECT_EQ(waits.lines, whole_run().lines_from(player.landings.back().wait_calls + 1));
  }

  ScriptedPlayerHost player;
  std::unique_ptr<Run> run;
  WaitLines waits;
};

TEST(SeekableRunTest, StartsAtAMomentAsTheWholeRunIsThenAndEndsAsItDoes) {
  ScriptedRun r([](PlayerHost& p) { return std::make_unique<demo::Run>(p, SeekTarget{1137, 0}); });
  EXPECT_EQ(r.run->play().end, RunEnd::finished);
  ASSERT_EQ(r.player.landings.size(), 1u);
  EXPECT_EQ(r.player.landings[0].tick, 1137u);
  r.expect_whole_run_after_landing();
  EXPECT_EQ(r.player.tick_count(), whole_run().end);
}

TEST(SeekableRunTest, EscapeAfterASeekEndsTheRun) {
  ScriptedPlayerHost player;
  player.script = {{900, {Command::to_tick, 200}}};
  player.press_escape_at(1000);  // reached only after the seek back, in the torus
  auto run = std::make_unique<demo::Run>(player, SeekTarget{0, 0});
  EXPECT_EQ(run->play().end, RunEnd::escaped);
  ASSERT_EQ(player.landings.size(), 2u);
  EXPECT_EQ(player.tick_count(), 1000u);
}

// The window's run on a recorder: watching records nothing; the first seek begins the
// recording, and each seek lands exactly from whatever states have come by then.
TEST(SeekableRunTest, OnARecorderOnlySeeksRecordAndEachLandsExactly) {
  {
    StateRecorder states;
    ScriptedPlayerHost player;
    player.script = {{300, {Command::start, 0}}};  // back to the start needs no state
    auto run = std::make_unique<demo::Run>(player, kRunStart, states);
    EXPECT_EQ(run->play().end, RunEnd::finished);
    EXPECT_EQ(player.landings.size(), 2u);
    EXPECT_FALSE(states.recording());
  }
  StateRecorder states;
  ScriptedRun r([&](PlayerHost& p) { return std::make_unique<demo::Run>(p, kRunStart, states); });
  r.player.paused_flag = true;
  r.player.script = {{100, {Command::to_tick, 1500}},
                     {1510, {Command::to_tick, 300}},
                     {320, {Command::next_scene, 0}},
                     {500, {Command::to_tick, 1886}}};
  EXPECT_EQ(r.run->play().end, RunEnd::finished);
  EXPECT_TRUE(states.recording());
  const std::vector<std::uint64_t> ticks = {0, 1500, 300, table().timeline().scene_starts[2], 1886};
  ASSERT_EQ(r.player.landings.size(), ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(r.player.landings[i].tick, ticks[i]) << i;
    EXPECT_EQ(r.player.landings[i].shown, shown_during(ticks[i])) << "tick " << ticks[i];
  }
  r.expect_whole_run_after_landing();
}

TEST(SeekableRunTest, StartsAtASceneOnARecorderAsTheWholeRunIsThen) {
  for (int scene : {3, 7}) {
    StateRecorder states;
    ScriptedRun r([&](PlayerHost& p) {
      return std::make_unique<demo::Run>(p, SeekTarget{0, scene}, states);
    });
    EXPECT_EQ(r.run->play().end, RunEnd::finished);
    EXPECT_TRUE(states.recording());
    ASSERT_EQ(r.player.landings.size(), 1u);
    EXPECT_EQ(r.player.landings[0].tick, table().timeline().scene_starts[scene - 1]);
    EXPECT_EQ(r.player.landings[0].wait_calls, table().scene_start(scene).wait_calls);
    r.expect_whole_run_after_landing();
  }
}

TEST(SeekTargetTest, TurnsEachRequestIntoATickOrASceneStart) {
  Timeline timeline;
  timeline.scene_starts = {0, 73, 486, 656, 996, 1053, 1229, 1739};
  timeline.end = 1887;
  const struct {
    Command command;
    std::uint64_t now;
    std::optional<SeekTarget> target;
  } cases[] = {
      {Command::back, 500, SeekTarget{500 - kSeekTicks, 0}},
      {Command::back, 50, SeekTarget{0, 0}},
      {Command::forward, 500, SeekTarget{500 + kSeekTicks, 0}},
      {Command::forward, 1850, SeekTarget{1886, 0}},  // the last tick with a picture
      {Command::previous_scene, 600, SeekTarget{486, 0}},
      {Command::previous_scene, 486 + kSceneRestartTicks, SeekTarget{73, 0}},
      {Command::previous_scene, 486 + kSceneRestartTicks + 1, SeekTarget{486, 0}},
      {Command::previous_scene, 10, SeekTarget{0, 0}},
      {Command::next_scene, 0, SeekTarget{73, 0}},
      {Command::next_scene, 485, SeekTarget{486, 0}},
      {Command::next_scene, 1739, std::nullopt},
      {Command::start, 1000, SeekTarget{0, 0}},
      {Command::step_forward, 640, SeekTarget{641, 0}},
      {Command::step_forward, 1886, SeekTarget{1886, 0}},
      {Command::step_back, 640, SeekTarget{639, 0}},
      {Command::step_back, 0, SeekTarget{0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seek_target({c.command, 0}, c.now, timeline), c.target)
        << static_cast<int>(c.command) << " at " << c.now;
  }
  EXPECT_EQ(seek_target({Command::to_tick, 1139}, 5, timeline), (SeekTarget{1139, 0}));
  EXPECT_EQ(seek_target({Command::to_tick, 99999}, 5, timeline), (SeekTarget{1886, 0}));
  // Seeks of a distance, and to tenths of the run.
  const struct {
    SeekRequest request;
    std::uint64_t now;
    std::uint64_t tick;
  } distances[] = {
      {{Command::back_by, 18}, 500, 482},       {{Command::back_by, 1092}, 500, 0},
      {{Command::forward_by, 1092}, 500, 1592}, {{Command::forward_by, 1092}, 1000, 1886},
      {{Command::to_tenth, 0}, 900, 0},         {{Command::to_tenth, 3}, 900, 566},
      {{Command::to_tenth, 9}, 0, 1698},        {{Command::to_tenth, 12}, 0, 1698},
  };
  for (const auto& c : distances) {
    EXPECT_EQ(seek_target(c.request, c.now, timeline), (SeekTarget{c.tick, 0}))
        << static_cast<int>(c.request.command) << " " << c.request.tick << " at " << c.now;
  }
}

}  // namespace
}  // namespace vortex::demo
