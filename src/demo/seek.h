// Seeking in a run: the watcher's requests (5 s back or forward, a scene's start, one tick
// either way, a tick), the rule that turns each into a target, and the play of the demo that
// reaches any target in exactly the state a whole run is in when its counter first reaches
// that tick.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "demo/checkpoint.h"
#include "demo/demo.h"
#include "demo/sequence.h"
#include "gfx/screen.h"
#include "services/clock.h"
#include "services/host.h"
#include "services/virtual_clock.h"

namespace vortex::demo {

enum class Command {
  back,            // 5 s back
  forward,         // 5 s forward
  previous_scene,  // the start of the scene in progress, or of the one before near its start
  next_scene,      // the start of the next scene
  start,           // the start of the run
  step_back,       // one tick back
  step_forward,    // one tick forward
  to_tick,         // a tick given with the request
  back_by,         // the request's tick count back
  forward_by,      // the request's tick count forward
  to_tenth,        // the request's number of tenths (0 to 9) into the run
};

struct SeekRequest {
  Command command = Command::to_tick;
  std::uint64_t tick = 0;  // to_tick: the tick; back_by, forward_by: ticks; to_tenth: tenths
  bool operator==(const SeekRequest&) const = default;
};

// Where a seek goes: a tick, whose picture, the one on display during that tick in a whole
// run, then shows (the frames export's tick-T.png, --png-at T's picture), the
// run going on from the end of the tick; or, for --start-at a scene, the state as that scene
// begins.
struct SeekTarget {
  std::uint64_t tick = 0;
  int scene = 0;  // 1 to 8: the state as that scene begins; 0: by tick
  bool operator==(const SeekTarget&) const = default;
};

// The seek of 5 s: 91 ticks (4.998 s).
inline constexpr std::uint64_t kSeekTicks = 91;
// Within this much of a scene's start, "previous scene" goes to the scene before: 2 s.
inline constexpr std::uint64_t kSceneRestartTicks = 36;

// The target of a request made with the counter at now; none when it asks for nothing (the
// next scene from the last one). Ticks are kept within the run, 0 to the last tick before its
// end.
std::optional<SeekTarget> seek_target(const SeekRequest& request, std::uint64_t now,
                                      const Timeline& timeline);

// Thrown from the waits of a run to unwind it when the watcher asks for a seek.
struct SeekRequested {
  SeekTarget target;
};

// The start of the run: the state as the opening begins.
inline constexpr SeekTarget kRunStart{0, 1};

// Whether the target lies past the run's start, so that a state saved later would reach it
// sooner (the run's start, by tick or as the opening begins, needs none).
constexpr bool past_run_start(SeekTarget target) {
  return target.scene > 1 || (target.scene == 0 && target.tick > 0);
}

// A host a run is played on, beyond what the demo sees of a host: the counter can be set, and
// the watcher of a window or a page may ask for seeks.
class PlayerHost : public services::Host {
 public:
  // Whether the watcher may ask for seeks, which then land exactly from the states there
  // are. The headless host does not seek.
  virtual bool seekable() const { return true; }
  // The request made since the last call, taken once.
  virtual std::optional<SeekRequest> take_request() = 0;
  // The counter reads t from now on, paused or not.
  virtual void set_tick(std::uint64_t t) = 0;
  // Shows the screen at once (after a seek while paused).
  virtual void show(const gfx::Screen& screen) = 0;
  virtual bool paused() const = 0;
  // Told each tick a fast-forward passes: a host that must hand control back now and then
  // (the page, to stay responsive while it forwards to a far moment) does it here.
  virtual void forwarding() {}
  // Where the scenes begin and the run ends, once known.
  virtual void set_timeline(const Timeline& /*timeline*/) {}
};

// The host every run is played on, around the host that paces and shows it: when the run
// starts later than the opening and after each seek, it runs the counter on the virtual clock
// from the restored state to the target, without showing anything, then hands the counter
// (set to the target) and the display to the inner host, which paces and shows the run from
// there. An observer is told each tick the inner host's counter reaches.
class SeekHost final : public services::Host {
 public:
  explicit SeekHost(PlayerHost& inner) : inner_(inner) {}

  std::uint64_t tick_count() override;
  void idle(const gfx::Screen& screen) override;
  void poll_keys() override;

  // The run has been put back to a state saved at tick from (not later than to): it runs on
  // the virtual clock to the first wait at tick to, when all of that tick's picture is drawn,
  // and plays on the inner host from there, the inner counter at to.
  void fast_forward(std::uint64_t from, std::uint64_t to);
  // The run has been put back to a scene's start at tick: it plays on the inner host at once.
  void start_from(std::uint64_t tick, const gfx::Screen& screen);
  bool forwarding() const { return forwarding_; }
  PlayerHost& inner() { return inner_; }
  // The saved states, whose timeline tells where the seeks may go; play_seekable sets it, and
  // tells the player host the timeline.
  void set_table(const CheckpointTable& table);
  // Told (on_tick) each tick the inner host's counter reaches, with the screen shown during
  // the tick before; the unseen ticks of a fast-forward are not told.
  void set_observer(services::WaitObserver* observer) { observer_ = observer; }

 private:
  void land(const gfx::Screen& screen);
  // Throws SeekRequested for a request of the watcher that asks for something; true for one
  // that asks for nothing.
  bool take_request();

  PlayerHost& inner_;
  const CheckpointTable* table_ = nullptr;
  bool forwarding_ = false;
  services::VirtualClock clock_;  // while forwarding
  std::uint64_t target_ = 0;
  services::WaitObserver* observer_ = nullptr;
};

// Plays the demo from start, and again from each target the watcher seeks, to its end
// (ProgramEnd) or until a stop request, a run-time error or an export failure unwinds it.
// d's runtime runs on host; on_scene is told each scene that begins. The table may still be
// filling (the page's states come from a worker, the window's from a thread): a seek then
// starts from the latest state it has before the target, a scene's start not there yet from
// the latest before the scene, and lands just as exactly. before_seek, when given, runs before
// the state is picked for every target but the run's start (the window's states are brought
// up to date there).
[[noreturn]] void play_seekable(Demo& d, SeekHost& host, const CheckpointTable& table,
                                SeekTarget start, const SceneHook& on_scene,
                                const std::function<void()>& before_seek = nullptr);

}  // namespace vortex::demo
