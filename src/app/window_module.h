// The window lives in a module of its own, vortex-window.so, the one part linked with SDL and,
// through it, with X11's, Wayland's and the sound servers' libraries (56 in all, most of the
// program's start-up): --version, --help and every run on the virtual clock load none of them.
// The module holds platform/sdl/ and this entry; the program loads it (export/module_loader.h)
// only to open a window. A program that has the window linked in (the tests) uses that instead.
#pragma once

#include <memory>
#include <string>

#include "demo/seek.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/window_settings.h"

namespace vortex::app {

// What the window is opened with.
struct WindowRequest {
  platform::WindowSettings settings;
  platform::ScreenshotTaker take_screenshot;  // F12's work, in the program
};

// The name of the module's file, and of the one function it exports.
inline constexpr const char* kWindowModuleFile = "vortex-window.so";
inline constexpr const char* kWindowModuleEntry = "vortex_open_window";

// The module's entry: platform::open_window for the request, the window owned by the caller;
// null with a one-line message in *error when no window can be opened, *note as there.
using WindowModuleEntry = demo::PlayerHost* (*)(const WindowRequest& request, std::string* error,
                                                std::string* note);

// The module's entry, loaded the first time; null with one line in *error, "the window cannot
// be loaded (REASON)", when the module is missing or refused.
WindowModuleEntry window_module_entry(std::string* error);

// The window the entry opens; null with one line in *error when it opens none (a module whose
// entry opens none without a word is one that cannot be loaded, as a missing one).
std::unique_ptr<demo::PlayerHost> open_window(WindowModuleEntry entry, const WindowRequest& request,
                                              std::string* error, std::string* note);

}  // namespace vortex::app
