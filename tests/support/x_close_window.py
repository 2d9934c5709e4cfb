#!/usr/bin/python3
"""Closes the window under the pointer the way a user does on a display
without a window manager: moves the pointer into the window and presses
Alt+F4, through the X server's test extension.

    x_close_window.py DISPLAY X Y
"""
import ctypes
import sys


def main(argv):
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
    alt = x11.XKeysymToKeycode(display, 0xFFE9)   # Alt_L
    f4 = x11.XKeysymToKeycode(display, 0xFFC1)    # F4
    xtst.XTestFakeMotionEvent(display, 0, x, y, 0)
    for key, down in ((alt, 1), (f4, 1), (f4, 0), (alt, 0)):
        xtst.XTestFakeKeyEvent(display, key, down, 20)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
