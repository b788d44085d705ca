// Reports what is drawn into one window of the X display:
//   watch_damage_helper WINDOW SECONDS
// prints one line "x y width height" for every area drawn within SECONDS,
// through the X DAMAGE extension.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WINDOW SECONDS\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int event_base = 0;
  int error_base = 0;
  if (!display || !XDamageQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "no display with the DAMAGE extension\n");
    return 1;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  // The server first reports the whole window; only what is drawn from now on counts.
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[2]));
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != event_base + XDamageNotify) continue;
      const auto& area = reinterpret_cast<XDamageNotifyEvent*>(&event)->area;
      std::printf("%d %d %d %d\n", area.x, area.y, area.width, area.height);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::fflush(stdout);
  return 0;
}
