// Holds one key combination on the X display, as another program holding a
// system-wide shortcut would: grab_key_helper KEYSYM [control] [alt] [shift]
// Prints "grabbed" once the server has accepted the grab, then keeps it until
// standard input closes.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

namespace {

bool failed = false;

int note_error(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KEYSYM [control] [alt] [shift]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const KeySym keysym = XStringToKeysym(argv[1]);
  const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (!keycode) {
    std::fprintf(stderr, "no key for %s\n", argv[1]);
    return 1;
  }
  unsigned modifiers = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "control") == 0) modifiers |= ControlMask;
    if (std::strcmp(argv[i], "alt") == 0) modifiers |= Mod1Mask;
    if (std::strcmp(argv[i], "shift") == 0) modifiers |= ShiftMask;
  }
  XSetErrorHandler(note_error);
  XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  if (failed) {
    std::fprintf(stderr, "the grab was refused\n");
    return 1;
  }
  std::printf("grabbed\n");
  std::fflush(stdout);
  // Keep the grab (and the connection) until told to stop.
  while (std::fgetc(stdin) != EOF) {
  }
  XCloseDisplay(display);
  return 0;
}
