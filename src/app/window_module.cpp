/*
 * Finds the window's entry point, preferring a linked-in function to loading the module, then
 * calls it and takes ownership of the host it returns.
 */
#include "app/window_module.h"

#include "export/module_loader.h"

// Defined only where the window is linked in (window_module_entry.cpp): the tests.
extern "C" vortex::demo::PlayerHost* vortex_open_window(const vortex::app::WindowRequest& request,
                                                        std::string* error, std::string* note)
    __attribute__((weak));

namespace vortex::app {

WindowModuleEntry window_module_entry(std::string* error) {
  // A weak function that nothing defines has a null address, so this test tells whether the window
  // is linked in.
  if (&vortex_open_window != nullptr) return &vortex_open_window;
  std::string reason;
  const auto entry = reinterpret_cast<WindowModuleEntry>(
      exporting::load_module_entry(kWindowModuleFile, kWindowModuleEntry, &reason));
  if (entry == nullptr) *error = "the window cannot be loaded (" + reason + ")";
  return entry;
}

std::unique_ptr<demo::PlayerHost> open_window(WindowModuleEntry entry, const WindowRequest& request,
                                              std::string* error, std::string* note) {
  std::unique_ptr<demo::PlayerHost> window(entry(request, error, note));
  // A message from the entry is kept. *error must come in empty, or old text would suppress this
  // fallback.
  if (!window && error->empty()) {
    *error =
        std::string("the window cannot be loaded (") + kWindowModuleFile + " opened no window)";
  }
  return window;
}

}  // namespace vortex::app
