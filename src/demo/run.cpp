/*
 * Plays the demo inside one exception guard and turns the way it stops into a RunOutcome, from
 * which the exit status and the printed line are derived. Both the playback and the follow-up step
 * go through the same guard, so a stop request or a failed output is reported alike in either. The
 * scenes end by throwing, so play gets its result from a catch clause rather than from a normal
 * return. Exception types the guard does not list pass through to the caller.
 */
#include "demo/run.h"

#include <csignal>
#include <utility>

#include "gfx/runtime_error.h"
#include "services/output_error.h"
#include "services/printable.h"
#include "services/stop_request.h"

namespace vortex::demo {

namespace {

std::string signal_name(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGTERM:
      return "SIGTERM";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace

RunOutcome RunOutcome::stopped_by(int signal) {
  RunOutcome outcome;
  outcome.end = RunEnd::signalled;
  outcome.signal = signal;
  return outcome;
}

RunOutcome RunOutcome::failed(RunEnd end, std::string problem) {
  RunOutcome outcome;
  outcome.end = end;
  outcome.problem = std::move(problem);
  return outcome;
}

// Adding 128 follows the shell convention for a death by signal: SIGINT, number 2, gives 130.
int RunOutcome::exit_status() const {
  switch (end) {
    case RunEnd::finished:
    case RunEnd::escaped:
    case RunEnd::host_stopped:
      return 0;
    case RunEnd::signalled:
      return 128 + signal;
    case RunEnd::runtime_error:
    case RunEnd::output_failed:
      return 1;
  }
  // Reached only if end holds a value outside the enumerators, which then counts as a failure.
  return 1;
}

std::string RunOutcome::line() const {
  switch (end) {
    case RunEnd::finished:
    case RunEnd::escaped:
    case RunEnd::host_stopped:
      return "";
    case RunEnd::signalled:
      return "vortex: stopped by " + signal_name(signal);
    case RunEnd::runtime_error:
    case RunEnd::output_failed:
      return "vortex: " + services::printable(problem);
  }
  return "";
}

// The runtime is built on seek_, not on host, so the demo's waits pass through the seeking layer.
// seek_ keeps a reference to host, which must therefore outlive the run.
Run::Run(PlayerHost& host, SeekTarget start, const CheckpointTable* states)
    : seek_(host), start_(start), states_(states), runtime(seek_, screen), demo(runtime) {
  host.connect_keys(runtime.trap);
}

Run::Run(PlayerHost& host, SeekTarget start, StateRecorder& states)
    : Run(host, start, &states.table()) {
  recorder_ = &states;
}

// Both places need the same pointer: pacing reports the waits, while seek_ reports ticks one by
// one, so a counter going from 10 to 12 in one idle gives 11 and 12.
void Run::observe(services::WaitObserver* observer) {
  runtime.pacing.set_observer(observer);
  seek_.set_observer(observer);
}

RunOutcome Run::play(const RunHooks& hooks) {
  return guarded(
      [&] {
        if (hooks.before) hooks.before();
        // A whole run from the opening on a host that does not seek needs no saved states.
        if (!past_run_start(start_) && !seek_.inner().seekable()) {
          // This path gives seek_ no checkpoint table, so it relies on the host making no seek
          // requests.
          seek_.inner().set_tick(0);
          run_sequence(demo, hooks.on_scene);
        }
        std::function<void()> before_seek = nullptr;
        if (recorder_ != nullptr) before_seek = [this] { recorder_->update(); };
        play_seekable(demo, seek_, states_ != nullptr ? *states_ : CheckpointTable::whole_run(),
                      start_, hooks.on_scene, before_seek);
      },
      RunOutcome{});
}

RunOutcome Run::then(const RunOutcome& played, const std::function<void()>& step) {
  if (played.end != RunEnd::finished && played.end != RunEnd::escaped) return played;
  if (!step) return played;
  return guarded(step, played);
}

RunOutcome Run::guarded(const std::function<void()>& body, const RunOutcome& returned) {
  try {
    body();
    return returned;
  } catch (const services::ProgramEnd&) {
    // A signal that came during the last steps, after the last wait, still stops the run.
    if (const int signal = services::stop_request()) return RunOutcome::stopped_by(signal);
    // The finale and a trapped key both arrive as ProgramEnd; only the trap's record tells them
    // apart.
    return {runtime.trap.handler_ran() ? RunEnd::escaped : RunEnd::finished};
  } catch (const services::HostStop&) {
    return {RunEnd::host_stopped};
  } catch (const services::StopRequested& stop) {
    return RunOutcome::stopped_by(stop.signal);
  } catch (const RuntimeError& e) {
    return RunOutcome::failed(RunEnd::runtime_error, e.what());
  } catch (const services::OutputError& e) {
    // A write cut short by a stop request is the stop.
    if (const int signal = services::stop_request()) return RunOutcome::stopped_by(signal);
    return RunOutcome::failed(RunEnd::output_failed, e.what());
  }
}

}  // namespace vortex::demo
