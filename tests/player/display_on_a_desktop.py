#!/usr/bin/env python3
"""The player's display window on a real X server with a window manager.

Usage (on an X server with a window manager, see tests/player/CMakeLists.txt):
    display_on_a_desktop.py <bin folder> <scratch folder> [screenshot folder]

A movie of 400 x 300 keyframes at four times its size is larger than the
1280 x 1024 screen: the display window opens no larger than the screen,
frame and all, with the movie's aspect.
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_movie_fixtures as fixtures  # noqa: E402
from player_on_a_desktop import Desktop, fail, private_session, wait_for  # noqa: E402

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
        time.sleep(0.5)
        desktop.screen("opened")
        _, _, w, h = desktop.geometry(display)
        _, _, fw, fh = framed(desktop, display)
        if fw > SCREEN[0] or fh > SCREEN[1]:
            fail(f"the display window of {fw} x {fh}, frame and all, is larger than the screen")
        if abs(w / h - 4 / 3) > 0.01:
            fail(f"the display window's client area {w} x {h} lost the movie's aspect")
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
    print("the display window on a desktop: no larger than the screen, as expected")


if __name__ == "__main__":
    main()
