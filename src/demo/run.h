// One run of the demo on a host: the screen, the runtime services and the demo it owns, its
// start (from the opening or later) and its seeks, and the one outcome every way the run can
// end maps to. The native program, the browser page and the tests all play the demo through
// this class.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "demo/checkpoint.h"
#include "demo/demo.h"
#include "demo/seek.h"
#include "demo/sequence.h"
#include "demo/state_recorder.h"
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
  // A run on host from start: the opening by default, a scene's start, or the moment the
  // counter first reaches a tick. A later start is reached unseen on the virtual clock from
  // saved states, so that the run is there in exactly the state a whole run is in; the host
  // then has its counter set to the start and paces and shows the run. On a host that seeks,
  // the run goes wherever the watcher asks, each time in the same way. Escape and stop requests
  // end the run wherever it is. The states are the whole run's (CheckpointTable::whole_run,
  // recorded once per process) unless states saved elsewhere are given (the page's, which a
  // worker saves while the run plays).
  explicit Run(PlayerHost& host, SeekTarget start = kRunStart,
               const CheckpointTable* states = nullptr);
  // The same with the states of a recorder, which records them from the first seek on (the
  // window's); it outlives the run, and may serve the runs that follow it.
  Run(PlayerHost& host, SeekTarget start, StateRecorder& states);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Plays start-up, the scenes and the end, and tells how the run ended. Whatever the end,
  // the screen, the runtime and the demo stay as the run left them.
  RunOutcome play(const RunHooks& hooks = {});

  // What follows a run that ended with the demo (the finale or a trapped key): step runs with
  // the screen and the counter as the run left them (the exports finish and commit there),
  // and a failed output or a stop request in it becomes the outcome. Any other outcome stays
  // as it is, and step does not run.
  RunOutcome then(const RunOutcome& played, const std::function<void()>& step);

  // Tells observer every wait as it is called (the pacing observer), every tick the host's
  // counter reaches, and end_program; null for none.
  void observe(services::WaitObserver* observer);

 private:
  // Runs body, turning every way it ends by an exception into the outcome; returned when body
  // returns.
  RunOutcome guarded(const std::function<void()>& body, const RunOutcome& returned);

  // Declared first: the runtime below is built on it.
  SeekHost seek_;
  SeekTarget start_;
  const CheckpointTable* states_ = nullptr;
  StateRecorder* recorder_ = nullptr;

 public:
  gfx::Screen screen;
  services::Runtime runtime;
  Demo demo;
};

}  // namespace vortex::demo
