// Drawing into an X window another program made, as the X screensaver makes one for each of
// its programs: the checks and the event selection that SDL does not do for a window it did
// not create itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct SDL_Window;

namespace vortex::platform {

// Whether the X window with this id exists on the display DISPLAY names; if not, why, in a
// few words. Opens a connection of its own and closes it again.
bool x11_window_exists(std::uint32_t window, std::string* error);

// Has the X server tell SDL when the window changes size or must be redrawn, as it does for
// the windows SDL makes; without it a foreign window keeps the picture of its first size.
void x11_follow_window_changes(SDL_Window* window);

// Whether the X server of the window offers a client direct rendering (DRI2, DRI3 or NV-GLX),
// without which OpenGL through it is drawn by a software rasterizer; nullopt when the window
// is not on X11.
std::optional<bool> x11_offers_direct_rendering(SDL_Window* window);

// Whether the window is drawn through X11 (and x11_wait_readable can wait for it).
bool x11_is_window_system(SDL_Window* window);
// Sleeps until something comes on the window's X connection or timeout_ms pass, looking at
// the connection once: true when something may have come (an event Xlib holds or can read at
// once, bytes to read, a signal), false when nothing did, nullopt (at once) when the window is not
// on X11. SDL's own wait reads the connection several times before and after it sleeps. What was
// asked of the server is not flushed here: SDL flushes its requests itself, and Xlib's flush reads
// the connection twice over.
std::optional<bool> x11_wait_readable(SDL_Window* window, int timeout_ms);

// Has X errors noted instead of ending the process with Xlib's dump of the failed request, so
// that the run can end in order with one line; a lost connection, after which nothing more
// can be done, ends the process with one line. Called before SDL opens the display.
void x11_note_errors();
// The first X error noted, as one line ("the X window cannot be drawn in: BadDrawable
// (invalid Pixmap or Window parameter)"), or nullopt.
std::optional<std::string> x11_error();

}  // namespace vortex::platform
