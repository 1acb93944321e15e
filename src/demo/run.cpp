#include "demo/run.h"

#include <csignal>
#include <utility>

#include "gfx/runtime_error.h"
#include "services/output_error.h"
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

services::Host& pacing_host(services::Host& host, std::unique_ptr<FastForwardHost>& forward,
                            int start_scene) {
  if (start_scene <= 1) return host;
  forward = std::make_unique<FastForwardHost>(host);
  return *forward;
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
      return "vortex: " + problem;
  }
  return "";
}

Run::Run(services::Host& host, int start_scene)
    : start_scene_(start_scene),
      runtime(pacing_host(host, forward_, start_scene), screen),
      demo(runtime) {
  // Escape still ends the run while it fast-forwards.
  if (forward_) host.connect_keys(runtime.trap);
}

Run::Run(PlayerHost& host, SeekTarget start, const CheckpointTable* states)
    : seek_(std::make_unique<SeekHost>(host)),
      start_(start),
      states_(states),
      runtime(*seek_, screen),
      demo(runtime) {
  host.connect_keys(runtime.trap);
}

RunOutcome Run::play(const RunHooks& hooks) {
  try {
    if (hooks.before) hooks.before();
    if (seek_) {
      if (states_ != nullptr) play_seekable(demo, *seek_, *states_, start_, hooks.on_scene);
      const CheckpointTable table = CheckpointTable::record();
      play_seekable(demo, *seek_, table, start_, hooks.on_scene);
    }
    run_sequence(demo, [&](int scene) {
      if (forward_ && scene == start_scene_) forward_->resume();
      if (hooks.on_scene) hooks.on_scene(scene);
    });
  } catch (const services::ProgramEnd&) {
    // A signal that came during the last steps, after the last wait, still stops the run.
    if (const int signal = services::stop_request()) return RunOutcome::stopped_by(signal);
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
