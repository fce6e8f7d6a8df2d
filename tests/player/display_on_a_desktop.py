#!/usr/bin/env python3
"""The player's display window on a real X server with a window manager.

Usage (on an X server with a window manager, see tests/player/CMakeLists.txt):
    display_on_a_desktop.py <bin folder> <scratch folder> [screenshot folder]

1. A movie of 400 x 300 keyframes at four times its size is larger than
   the 1280 x 1024 screen: the display window opens no larger than the
   screen, frame and all, with the movie's aspect.
2. Settings > Normal Size puts the window's frame beside the main window's,
   on the screen.
3. Ctrl+F to full screen and back, three times, brings the window back
   exactly where it was.
4. Esc in full screen closes the window, which keeps its windowed place.
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_movie_fixtures as fixtures  # noqa: E402
from player_on_a_desktop import (Desktop, fail, private_session, settings_file,  # noqa: E402
                                 wait_for)

SCREEN = (1280, 1024)


def make_movie(folder):
    """A 24-bit movie of five 400 x 300 keyframes, zooming into the middle."""
    fixtures.WIDTH, fixtures.HEIGHT = 400, 300
    fixtures.make_bmp_movie(folder, "large", 7, (200, 150), bpp=3)
    return os.path.join(folder, "large.kvz")


def frame_extents(desktop, window):
    """The window manager's frame around the window: left, right, top,
    bottom."""
    text = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True,
                          text=True, env=desktop.env).stdout
    found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", text)
    return tuple(int(v) for v in found.groups()) if found else (0, 0, 0, 0)


def framed(desktop, window):
    """The window's frame on the screen: x, y, width, height."""
    x, y, w, h = desktop.geometry(window)
    left, right, top, bottom = frame_extents(desktop, window)
    return x - left, y - top, w + left + right, h + top + bottom


def on_the_screen(rect):
    x, y, w, h = rect
    return x >= 0 and y >= 0 and x + w <= SCREEN[0] and y + h <= SCREEN[1]


def overlap(a, b):
    return (min(a[0] + a[2], b[0] + b[2]) > max(a[0], b[0])
            and min(a[1] + a[3], b[1] + b[3]) > max(a[1], b[1]))


def stored_place(env):
    """The display window's stored place: left, top (of the frame), width
    and height (of the client area); None until it is stored."""
    with open(settings_file(env)) as text:
        found = re.search(r"\[Software\\VarlowSoftware\\Reelplay\\WindowPositions\\"
                          r"ReelplayWindow\]([^[]*)", text.read())
    if not found:
        return None
    value = lambda name: int(re.search(f'"{name}"=dword:([0-9a-f]+)', found.group(1)).group(1), 16)
    signed = lambda v: v - (1 << 32) if v >= 1 << 31 else v
    return tuple(signed(value(name)) for name in ("LeftEdge", "TopEdge", "Width", "Height"))


def main():
    bin_folder, scratch = sys.argv[1:3]
    shots = sys.argv[3] if len(sys.argv) > 3 else os.path.join(scratch, "shots")
    env = private_session(scratch, 4)
    os.makedirs(shots, exist_ok=True)
    desktop = Desktop(env, shots)
    movie = make_movie(scratch)
    name = re.escape(os.path.basename(movie))
    process = subprocess.Popen([os.path.join(bin_folder, "reelplay"), movie], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        main_window = wait_for("the player", lambda: desktop.window(name + " - KV Movie Player"))
        display = wait_for("the display window", lambda: desktop.window(name))
        desktop.keys(main_window, "p")  # stop playing
        # Asked for 1600 x 1200, more than the screen: it fits, aspect kept.
        wait_for("the window manager's frame", lambda: any(frame_extents(desktop, display)))
        # On a slow machine (a sanitizer build on two processors) the window
        # manager may still hold the window's first mapping for a moment.
        def fits():
            _, _, width, height = framed(desktop, display)
            return width <= SCREEN[0] and height <= SCREEN[1]

        deadline = time.monotonic() + 10
        while not fits() and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.5)
        desktop.screen("opened")
        _, _, w, h = desktop.geometry(display)
        _, _, fw, fh = framed(desktop, display)
        if fw > SCREEN[0] or fh > SCREEN[1]:
            fail(f"the display window of {fw} x {fh}, frame and all, is larger than the screen")
        if not on_the_screen(framed(desktop, display)):
            fail(f"the display window at {framed(desktop, display)} is not within the screen")
        if abs(w / h - 4 / 3) > 0.01:
            fail(f"the display window's client area {w} x {h} lost the movie's aspect")

        # At the movie's own size there is room beside the main window: the
        # display window's frame goes there, on the screen and clear of the
        # main window's frame.
        desktop.keys(main_window, "alt+s", "n")
        wait_for("the normal size", lambda: desktop.geometry(display)[2:] == (400, 300))
        time.sleep(0.5)
        desktop.screen("normal-size")
        placed, beside = framed(desktop, display), framed(desktop, main_window)
        if not on_the_screen(placed):
            fail(f"the display window at {placed} is not within the screen")
        if overlap(placed, beside):
            fail(f"the display window at {placed} covers the main window at {beside}")

        # Full screen and back, three times: the window comes back exactly
        # where it was.
        windowed = desktop.geometry(display)
        for trip in range(3):
            desktop.keys(main_window, "ctrl+f")
            wait_for("full screen", lambda: desktop.geometry(display)[2:] == SCREEN)
            desktop.keys(display, "ctrl+f")
            wait_for("the window back", lambda: desktop.geometry(display)[2:] == windowed[2:])
            time.sleep(0.5)
            if desktop.geometry(display) != windowed:
                fail(f"after {trip + 1} trips to full screen the display window is at "
                     f"{desktop.geometry(display)}, not {windowed}")

        # Esc in full screen closes the window, which keeps its windowed place.
        corner = placed[:2]
        desktop.keys(main_window, "ctrl+f")
        wait_for("full screen", lambda: desktop.geometry(display)[2:] == SCREEN)
        desktop.keys(display, "Escape")
        wait_for("the display window to close", lambda: not desktop.window(name))
        kept = wait_for("the display window's place", lambda: stored_place(env))
        if kept != corner + (400, 300):
            fail(f"the display window closed in full screen kept {kept}, not its windowed "
                 f"place {corner + (400, 300)}")
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
    print("the display window on a desktop: within the screen, placed, restored and kept as "
          "expected")


if __name__ == "__main__":
    main()
