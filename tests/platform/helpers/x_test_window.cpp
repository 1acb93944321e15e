// A plain X window for the screensaver test, standing in for the one the X screensaver makes:
// opens a window of the given size at the top left of the screen, filled with a colour vortex
// never draws (pure red), prints its id once it is mapped and keeps it open until killed.
//   x_test_window WIDTH HEIGHT
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x_test_window WIDTH HEIGHT\n");
    return 2;
  }
  const unsigned width = static_cast<unsigned>(std::atoi(argv[1]));
  const unsigned height = static_cast<unsigned>(std::atoi(argv[2]));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_test_window: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XColor red{};
  red.red = 0xffff;
  red.flags = DoRed | DoGreen | DoBlue;
  XAllocColor(display, DefaultColormap(display, screen), &red);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = red.pixel;
  attributes.override_redirect = True;  // exactly where and as large as asked
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);
  std::printf("0x%lx\n", static_cast<unsigned long>(window));
  std::fflush(stdout);
  for (;;) XNextEvent(display, &event);
}
