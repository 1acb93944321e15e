#include "app/session.h"

#include <ostream>

#include "app/stop_signals.h"
#include "gfx/runtime_error.h"
#include "services/output_error.h"
#include "services/stop_request.h"

namespace vortex::app {

namespace {

int stopped(int signal, std::ostream& err) {
  err << "vortex: stopped by " << signal_name(signal) << '\n';
  return stop_exit_status(signal);
}

}  // namespace

int Session::play(const demo::SceneHook& on_scene, std::ostream& err) {
  try {
    demo::run_sequence(demo, on_scene);
  } catch (const services::ProgramEnd&) {
    // A signal that came during the last steps, after the last wait, still stops the run.
    if (const int signal = services::stop_request()) return stopped(signal, err);
    return 0;
  } catch (const services::StopRequested& stop) {
    return stopped(stop.signal, err);
  } catch (const RuntimeError& e) {
    err << "vortex: " << e.what() << '\n';
  } catch (const services::OutputError& e) {
    err << "vortex: " << e.what() << '\n';
  }
  return 1;
}

}  // namespace vortex::app
