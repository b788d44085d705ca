"""The test desktop's X server read in-process through Xlib: whether a
window is mapped, its pixels, and a pointer click through XTEST. A look
takes a few milliseconds where a tool run (xdotool, import) takes tens to a
hundred (xdotool's click waits 100 ms after the release), so a wait of a
few hundred milliseconds is measured closely."""

import ctypes

from screen_check import Picture

IS_VIEWABLE = 2
Z_PIXMAP = 2
LSB_FIRST = 0
ALL_PLANES = ctypes.c_ulong(-1).value


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


# Xlib's default handler ends the process on an error; reading a window
# that is not viewable is one (BadMatch), and is answered with None here.
@ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
def _ignore_error(display, event):
    return 0


def _libraries():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.restype = ctypes.c_void_p
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    xtst = ctypes.CDLL("libXtst.so.6")
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return x11, xtst


def _byte_of(mask, byte_order):
    """Which byte of a 32-bit pixel holds the channel of `mask`."""
    low = (mask & -mask).bit_length() - 1
    return low // 8 if byte_order == LSB_FIRST else 3 - low // 8


class X11Display:
    def __init__(self, name):
        self.x11, self.xtst = _libraries()
        self.display = self.x11.XOpenDisplay(name.encode())
        if not self.display:
            raise AssertionError(f"cannot open {name}")
        self.x11.XSetErrorHandler(ctypes.cast(_ignore_error, ctypes.c_void_p))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.x11.XCloseDisplay(self.display)

    def _attributes(self, window):
        attributes = XWindowAttributes()
        if not self.x11.XGetWindowAttributes(self.display, int(window), ctypes.byref(attributes)):
            return None
        return attributes

    def viewable(self, window):
        attributes = self._attributes(window)
        return attributes is not None and attributes.map_state == IS_VIEWABLE

    def picture(self, window):
        """The window's pixels as they are on the screen now, or None while
        it is not viewable."""
        attributes = self._attributes(window)
        if attributes is None or attributes.map_state != IS_VIEWABLE:
            return None
        w, h = attributes.width, attributes.height
        image = self.x11.XGetImage(self.display, int(window), 0, 0, w, h, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            found = image.contents
            if found.bits_per_pixel != 32:
                raise AssertionError(f"a {found.bits_per_pixel}-bit screen; the test desktop's is 32-bit")
            raw = ctypes.string_at(found.data, found.bytes_per_line * h)
            if found.bytes_per_line != w * 4:
                raw = b"".join(raw[y * found.bytes_per_line:y * found.bytes_per_line + w * 4] for y in range(h))
            rgb = bytearray(w * h * 3)
            for channel, mask in enumerate((found.red_mask, found.green_mask, found.blue_mask)):
                rgb[channel::3] = raw[_byte_of(mask, found.byte_order)::4]
            return Picture(w, h, bytes(rgb))
        finally:
            self.x11.XDestroyImage(image)

    def click(self, x, y, button=1):
        """Moves the pointer to (x, y) and presses and lets go of `button`,
        all sent by the time this returns."""
        current_screen, no_delay = -1, 0
        self.xtst.XTestFakeMotionEvent(self.display, current_screen, x, y, no_delay)
        self.xtst.XTestFakeButtonEvent(self.display, button, True, no_delay)
        self.xtst.XTestFakeButtonEvent(self.display, button, False, no_delay)
        self.x11.XFlush(self.display)
