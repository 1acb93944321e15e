#include "app/session.h"

#include <ostream>

#include "export/export_error.h"
#include "gfx/runtime_error.h"

namespace vortex::app {

int Session::play(const demo::SceneHook& on_scene, std::ostream& err) {
  try {
    demo::run_sequence(demo, on_scene);
  } catch (const services::ProgramEnd&) {
    return 0;
  } catch (const RuntimeError& e) {
    err << "vortex: " << e.what() << '\n';
  } catch (const exporting::ExportError& e) {
    err << "vortex: " << e.what() << '\n';
  }
  return 1;
}

}  // namespace vortex::app
