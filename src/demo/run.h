// One run of the demo on a host: the screen, the runtime services and the demo it owns, and
// the one outcome every way the run can end maps to. The native program, the browser page and
// the tests all play the demo through this class.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "demo/demo.h"
#include "demo/fast_forward_host.h"
#include "demo/seek.h"
#include "demo/sequence.h"
#include "gfx/screen.h"
#include "services/host.h"
#include "services/runtime.h"

namespace vortex::demo {

// How a run ended.
enum class RunEnd {
  finished,       // the finale ended the program
  escaped,        // a trapped key (Escape, or a closed window) ended the program
  host_stopped,   // the host ended the run where it stood (the page's stop tick)
  signalled,      // a stop was requested from outside (SIGINT, SIGTERM)
  runtime_error,  // a drawing operation ended the run with a numbered run-time error
  output_failed,  // an output of the run (an export's file) could not be written
};

struct RunOutcome {
  RunEnd end = RunEnd::finished;
  int signal = 0;            // signalled: the signal's number
  std::string problem = {};  // runtime_error, output_failed: what went wrong, in one line

  static RunOutcome stopped_by(int signal);
  static RunOutcome failed(RunEnd end, std::string problem);

  // 0 when the program ended (finale or trapped key) or the host stopped it; 128 + the
  // signal's number after a stop request; 1 after a run-time error or a failed output.
  int exit_status() const;
  bool ended_well() const { return exit_status() == 0; }
  // The one line the program prints about it ("vortex: run-time error 5: ...", "vortex:
  // stopped by SIGINT", "vortex: cannot write PATH: reason"); empty when it ended well.
  std::string line() const;
};

// What the caller does inside the run.
struct RunHooks {
  // Runs first, before start-up: the exports open here, so that one that cannot be opened
  // ends the run as any failure does.
  std::function<void()> before = nullptr;
  // Told the number of each scene as it begins.
  SceneHook on_scene = nullptr;
};

class Run {
 public:
  // A run on host. With start_scene above 1 the scenes before it run unseen on a virtual
  // clock (Escape and stop requests still end the run), so that the chosen scene starts in
  // exactly the state a whole run gives it; from its start the host paces and shows the run.
  explicit Run(services::Host& host, int start_scene = 1);
  // A run the watcher can seek in: it starts at start (a scene's start, or the moment its
  // counter first reaches a tick) and goes wherever the watcher asks, each time in exactly the
  // state a whole run is in there. play first runs the whole demo once on a virtual clock
  // (about a tenth of a second) to save the states that make every seek quick, unless states
  // saved elsewhere are given (the page's, which a worker saves while the run plays).
  Run(PlayerHost& host, SeekTarget start, const CheckpointTable* states = nullptr);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Plays start-up, the scenes and the end, and tells how the run ended. Whatever the end,
  // the screen, the runtime and the demo stay as the run left them.
  RunOutcome play(const RunHooks& hooks = {});

 private:
  // Declared first: the runtime below is built on it when the run starts at a later scene.
  std::unique_ptr<FastForwardHost> forward_;
  std::unique_ptr<SeekHost> seek_;
  int start_scene_ = 1;
  SeekTarget start_;
  const CheckpointTable* states_ = nullptr;

 public:
  gfx::Screen screen;
  services::Runtime runtime;
  Demo demo;
};

}  // namespace vortex::demo
