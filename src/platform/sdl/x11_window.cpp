#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VORTEX_HAVE_X11)
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#endif

namespace vortex::platform {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VORTEX_HAVE_X11)

namespace {

// Xlib reports a request about a missing window to an error handler, whose default ends the
// process; this one only notes it.
bool g_x_error = false;

int note_x_error(Display* /*display*/, XErrorEvent* /*event*/) {
  g_x_error = true;
  return 0;
}

// The first error of the window's connection, for the run to end with.
std::optional<std::string> g_window_error;

int note_window_error(Display* display, XErrorEvent* event) {
  if (!g_window_error) {
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    g_window_error = std::string("the X window cannot be drawn in: ") + text;
  }
  return 0;
}

// Xlib ends the process when this returns; the line says why.
int end_on_lost_connection(Display* /*display*/) {
  constexpr const char kLine[] = "vortex: the connection to the X display was lost\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLine, std::strlen(kLine));
  ::_exit(1);
}

}  // namespace

bool x11_window_exists(std::uint32_t window, std::string* error) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    *error = "no X display to find it on";
    return false;
  }
  XSync(display, False);
  g_x_error = false;
  XErrorHandler previous = XSetErrorHandler(note_x_error);
  XWindowAttributes attributes;
  const Status found = XGetWindowAttributes(display, window, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  if (found == 0 || g_x_error) {
    *error = "no such window on the X display";
    return false;
  }
  return true;
}

void x11_follow_window_changes(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return;
  // Added to what this connection already selects; other programs' selections are their own.
  XSelectInput(display, info.info.x11.window,
               attributes.your_event_mask | StructureNotifyMask | ExposureMask);
  XFlush(display);
}

std::optional<bool> x11_offers_direct_rendering(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (XQueryExtension(info.info.x11.display, name, &opcode, &event, &error)) return true;
  }
  return false;
}

bool x11_is_window_system(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

std::optional<bool> x11_wait_readable(SDL_Window* window, int timeout_ms) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  Display* display = info.info.x11.display;
  // After what was read already, also the events read beside a reply, which wait in xcb's
  // queue until Xlib reads (a read that finds the connection empty costs one call).
  if (XEventsQueued(display, QueuedAfterReading) > 0) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  return ::poll(&connection, 1, timeout_ms) != 0;
}

void x11_note_errors() {
  XSetErrorHandler(note_window_error);
  XSetIOErrorHandler(end_on_lost_connection);
}

std::optional<std::string> x11_error() {
  return g_window_error;
}

#else

bool x11_window_exists(std::uint32_t /*window*/, std::string* error) {
  *error = "this build cannot draw into an X window";
  return false;
}

void x11_follow_window_changes(SDL_Window* /*window*/) {}

std::optional<bool> x11_offers_direct_rendering(SDL_Window* /*window*/) {
  return std::nullopt;
}

bool x11_is_window_system(SDL_Window* /*window*/) {
  return false;
}

std::optional<bool> x11_wait_readable(SDL_Window* /*window*/, int /*timeout_ms*/) {
  return std::nullopt;
}

void x11_note_errors() {}

std::optional<std::string> x11_error() {
  return std::nullopt;
}

#endif

}  // namespace vortex::platform
