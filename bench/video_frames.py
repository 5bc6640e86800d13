#!/usr/bin/python3
# Watches the X screen for the video benchmark: "wait-window W H" waits until a light grey window
# shows on the W x H screen and prints the moment; "wait-frame W H" waits until colour fills part of
# the screen (a first video frame) and prints the moment. Times are CLOCK_MONOTONIC seconds.
import ctypes, ctypes.util, sys, time

x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
W, H = int(sys.argv[2]), int(sys.argv[3])
deadline = time.monotonic() + 60


class Funcs(ctypes.Structure):
    _fields_ = [("create", ctypes.c_void_p), ("destroy", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


def share(test):
    """The share of sampled screen pixels (every 16th in each direction) that pass `test`."""
    img = x.XGetImage(d, root, 0, 0, W, H, 0xFFFFFF, 2)   # ZPixmap
    if not img:
        return 0
    n = hits = 0
    for yy in range(0, H, 16):
        for xx in range(0, W, 16):
            p = x.XGetPixel(img, xx, yy)
            n += 1
            hits += test((p >> 16) & 255, (p >> 8) & 255, p & 255)
    Funcs.from_address(img + 88).destroy(img)   # XDestroyImage is a macro over this
    return hits / n


vivid = lambda r, g, b: max(r, g, b) - min(r, g, b) > 100
light = lambda r, g, b: r > 180 and g > 180 and b > 180

mode = sys.argv[1]
while time.monotonic() < deadline:
    if share(vivid if mode == "wait-frame" else light) > 0.02:
        break
    time.sleep(0.002)
print("%.4f" % time.monotonic())
