#!/usr/bin/python3
"""Closes the window under the pointer the way a user does, through the X
server's test extension: moves the pointer into the window and presses
Alt+F4 (on a display without a window manager the program itself hears the
keys), or with --window-manager clicks the window's close the way a window
manager passes it on: the message WM_DELETE_WINDOW of the window manager
protocols, sent to the top-level window under the pointer.

    x_close_window.py DISPLAY X Y [--window-manager]
"""
import ctypes
import sys


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    # Xlib's event union is 24 longs whatever the event.
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33


def close_by_window_manager(x11, display):
    """Sends WM_DELETE_WINDOW to the top-level window under the pointer;
    False when the pointer is over no window."""
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.POINTER(ctypes.c_ulong)] * 2 + \
        [ctypes.POINTER(ctypes.c_int)] * 4 + [ctypes.POINTER(ctypes.c_uint)]
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    root = x11.XDefaultRootWindow(display)
    root_back, child = ctypes.c_ulong(), ctypes.c_ulong()
    ints = [ctypes.c_int() for _ in range(4)]
    mask = ctypes.c_uint()
    x11.XQueryPointer(display, root, ctypes.byref(root_back), ctypes.byref(child),
                      *[ctypes.byref(i) for i in ints], ctypes.byref(mask))
    if child.value == 0:
        return False
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = child.value
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, child.value, 0, 0, ctypes.byref(event))
    return True


def main(argv):
    window_manager = "--window-manager" in argv
    argv = [a for a in argv if a != "--window-manager"]
    display_name, x, y = argv[0].encode(), int(argv[1]), int(argv[2])
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    display = x11.XOpenDisplay(display_name)
    if not display:
        print(f"cannot open display {argv[0]}", file=sys.stderr)
        return 1
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeMotionEvent(display, 0, x, y, 0)
    x11.XSync(display, 0)
    status = 0
    if window_manager:
        if not close_by_window_manager(x11, display):
            print(f"no window at {x},{y} on {argv[0]}", file=sys.stderr)
            status = 1
    else:
        alt = x11.XKeysymToKeycode(display, 0xFFE9)   # Alt_L
        f4 = x11.XKeysymToKeycode(display, 0xFFC1)    # F4
        for key, down in ((alt, 1), (f4, 1), (f4, 0), (alt, 0)):
            xtst.XTestFakeKeyEvent(display, key, down, 20)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
