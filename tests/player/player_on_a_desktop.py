#!/usr/bin/env python3
"""Kel Vane and its movie player on a real X server, used as a person uses them.

Usage (on an X server with a window manager, see tests/player/CMakeLists.txt):
    player_on_a_desktop.py <bin folder> <movie_frame tool> <scratch folder> [screenshot folder]

Every step is a key press or a mouse click that xdotool sends through the X
server, and every check reads what the programs show or leave behind:

1. Kel Vane starts, the first formula of New Fractal is taken, the picture is
   zoomed in three times, and Tools > Make Zoom Movie writes a movie to a
   path with a blank in it. When the movie is done, Kel Vane starts the player
   beside it on that movie.
2. The player plays; P pauses it. Home, Page Down and I move through the
   movie and a click on the zoom slider moves it a page; at each place the
   display window shows, pixel for pixel, what the player's renderer draws at
   that zoom and size (the movie_frame tool).
3. "=" raises the zoom speed, which Settings > Save Settings stores; Ctrl+F
   fills the screen with the display window and Ctrl+F brings it back; Esc
   closes the display window, which the next frame opens again.
4. Explore From Here hands the frame to the running Kel Vane, which opens the
   player's private copy; Tools > Play Zoom Movie in Kel Vane starts another
   player on the movie it made; Esc in a player's main window ends it.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

from PIL import Image, ImageChops

DEADLINE = 90  # seconds; a loaded machine may take long over a movie


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def wait_for(what, condition, seconds=DEADLINE):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    fail(f"timed out waiting for {what}")


class Desktop:
    def __init__(self, env, shots):
        self.env = env
        self.shots = shots
        self.count = 0

    def xdotool(self, *arguments):
        return subprocess.run(("xdotool",) + arguments, capture_output=True, text=True,
                              env=self.env).stdout

    def windows(self, title):
        """The windows whose whole name is title (a regular expression)."""
        return self.xdotool("search", "--name", f"^{title}$").split()

    def window(self, title):
        found = self.windows(title)
        return found[0] if found else None

    def geometry(self, window):
        """The window's client area on the screen: x, y, width, height (as
        xwininfo tells it; xdotool counts the frame of a managed window
        twice)."""
        text = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                              env=self.env).stdout
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", text).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"))

    def focus(self, window):
        self.xdotool("windowactivate", "--sync", window)
        self.xdotool("windowfocus", "--sync", window)

    def keys(self, window, *keys):
        self.focus(window)
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            # A menu that a key opens takes a moment to take the keyboard.
            time.sleep(0.6 if key.startswith("alt+") else 0.15)

    def screen(self, name):
        """The whole screen as a picture, kept in the screenshot folder."""
        self.count += 1
        path = os.path.join(self.shots, f"{self.count:02d}-{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return Image.open(path).convert("RGB")


def private_session(scratch, size_multiplier, path_first=None):
    """A fresh home in scratch for one trial: a user who asks no server for a
    newer version and has seen the tips, the player's display at that
    multiple of the movie's size. Returns the programs' environment, with
    path_first (when given) at the front of PATH; the settings file is
    settings_file(env)."""
    shutil.rmtree(scratch, ignore_errors=True)
    home = os.path.join(scratch, "home")
    runtime = os.path.join(scratch, "run")
    for path in (home, runtime):
        os.makedirs(path, mode=0o700, exist_ok=True)
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "QT_", "KDE_", "GNOME_", "DESKTOP_"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               TMPDIR=scratch, QT_QPA_PLATFORM="xcb")
    if path_first:
        env["PATH"] = path_first + ":" + env.get("PATH", "")
    os.makedirs(os.path.dirname(settings_file(env)), mode=0o700)
    with open(settings_file(env), "w") as out:
        out.write('KVREG 1\n'
                  '[Software\\VarlowSoftware\\Kelvane\\VariousSettings]\n'
                  '"CheckForUpdates"="False"\n'
                  '[Software\\VarlowSoftware\\Kel Vane\\Tip]\n'
                  '"StartUp"=dword:00000001\n'
                  '[Software\\VarlowSoftware\\Reelplay\\Settings]\n'
                  f'"SizeMultiplier"=dword:{size_multiplier:08x}\n')
    return env


def settings_file(env):
    return os.path.join(env["XDG_CONFIG_HOME"], "VarlowSoftware", "registry.reg")


def make_movie_and_play(desktop, start, movie):
    """Kel Vane starts, takes the first formula of New Fractal, zooms in three
    times and makes a zoom movie at the path movie; when it is done Kel Vane
    starts the player on it. Returns the player's main window and its
    display window."""
    start("kelvane")
    chooser = wait_for("New Fractal", lambda: desktop.window("New Fractal"))
    desktop.keys(chooser, "Return")
    explorer = wait_for("Kel Vane's document", lambda: desktop.window("Kel Vane - Untitled1"))
    desktop.keys(explorer, "equal", "equal", "equal")
    wait_for("three zooms", lambda: desktop.window(r"Kel Vane - Untitled1\*"))
    time.sleep(1)
    explorer = desktop.window(r"Kel Vane - Untitled1\*")
    desktop.keys(explorer, "alt+t", "z")
    save = wait_for("the movie's save dialog", lambda: desktop.window("Save Zoom Movie As"))
    desktop.focus(save)
    desktop.xdotool("key", "ctrl+a")
    desktop.xdotool("type", "--delay", "20", movie)
    desktop.xdotool("key", "Return")
    name = re.escape(os.path.basename(movie))
    main_window = wait_for("the player Kel Vane starts",
                           lambda: desktop.window(name + " - KV Movie Player"))
    display = wait_for("the display window", lambda: desktop.window(name))
    if not os.path.isfile(movie):
        fail(f"no movie at {movie}")
    return main_window, display


def same_pictures(shown, wanted):
    """Equal but for a few rounding steps where the zooms differ in their
    last bits (the keys reach a zoom through additions)."""
    if shown.size != wanted.size:
        return False, f"sizes {shown.size} and {wanted.size}"
    difference = ImageChops.difference(shown, wanted)
    worst = max(high for _, high in difference.getextrema())
    changed = sum(1 for p in difference.getdata() if max(p) > 1)
    total = shown.size[0] * shown.size[1]
    return worst <= 3 and changed * 1000 <= total, f"worst {worst}, {changed} of {total} pixels"


def main():
    bin_folder, movie_frame, scratch = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else os.path.join(scratch, "shots")
    # The player shows the movie at its own size.
    env = private_session(scratch, 1)
    registry = settings_file(env)
    runtime = env["XDG_RUNTIME_DIR"]
    os.makedirs(shots, exist_ok=True)
    desktop = Desktop(env, shots)
    movie = os.path.join(scratch, "deep zoom.kvz")
    name = os.path.basename(movie)
    started = []

    def start(program, *arguments):
        process = subprocess.Popen([os.path.join(bin_folder, program), *arguments], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(process)
        return process

    try:
        # 1. Kel Vane makes a movie and starts the player on it.
        main_window, display = make_movie_and_play(desktop, start, movie)
        title = re.escape(name) + " - KV Movie Player"
        desktop.screen("playing")

        # 2. Pause, then places reached by keys and the slider, each shown as
        # the renderer draws it.
        desktop.keys(main_window, "p")
        time.sleep(0.5)

        def expect_shown(zoom, label):
            time.sleep(0.7)
            # Above the main window, which the window manager may have let
            # overlap it.
            display = desktop.window(re.escape(name))
            desktop.xdotool("windowraise", display)
            time.sleep(0.3)
            x, y, w, h = desktop.geometry(display)
            screen = desktop.screen(label)
            # The window may reach past the screen's edge (it is placed
            # beside the main window): the part on the screen is compared.
            left, top = max(x, 0), max(y, 0)
            right, bottom = min(x + w, screen.size[0]), min(y + h, screen.size[1])
            shown = screen.crop((left, top, right, bottom))
            wanted_path = os.path.join(shots, f"wanted-{label}.png")
            subprocess.run([movie_frame, movie, str(zoom), str(w), str(h), wanted_path],
                           check=True)
            wanted = Image.open(wanted_path).convert("RGB").crop(
                (left - x, top - y, right - x, bottom - y))
            equal, how = same_pictures(shown, wanted)
            if not equal:
                shown.save(os.path.join(shots, f"shown-{label}.png"))
                fail(f"at zoom {zoom} the display window differs from the renderer: {how}")

        desktop.keys(main_window, "Home")
        expect_shown(0, "first")
        desktop.keys(main_window, "Next", "Next")
        expect_shown(2, "page-down-twice")
        desktop.keys(main_window, *["i"] * 5)
        expect_shown(2.5, "five-steps-in")
        # The slider's groove is filled in the highlight colour up to its
        # handle; a click on the groove right of the handle moves a page
        # (ten steps of a fiftieth of a zoom).
        # The display window was raised last, and the window manager may
        # have put the explorer over the main window: bring it to the top.
        desktop.focus(main_window)
        desktop.xdotool("windowraise", main_window)
        time.sleep(0.5)
        x, y, w, h = desktop.geometry(main_window)
        picture = desktop.screen("main-window").crop((x, y, x + w, y + h))
        groove = find_groove(picture)
        if not groove:
            fail("the zoom slider's groove was not found on the screen")
        gx, gy, glength = groove
        desktop.focus(main_window)
        desktop.xdotool("mousemove", str(x + gx + glength + 20), str(y + gy))
        desktop.xdotool("click", "1")
        expect_shown(2.7, "slider-page")

        # 3. Speed, full screen, Esc.
        desktop.keys(main_window, "equal", "equal", "equal")
        desktop.keys(main_window, "alt+s", "s")

        def saved_speed():
            with open(registry) as text:
                found = re.search(r'\[Software\\VarlowSoftware\\Reelplay\\Settings\][^[]*'
                                  r'"ZoomSpeed"="([0-9.]+)"', text.read())
            return found and found.group(1)
        speed = wait_for("the saved zoom speed", saved_speed)
        # Three steps up the slider from 1.2 (position 346).
        wanted_speed = "%f" % (0.05 + 24.95 * (349 / 999) ** 2.9)
        if speed != wanted_speed:
            fail(f"the saved zoom speed is {speed}, three steps up from 1.2 is {wanted_speed}")

        windowed = desktop.geometry(display)
        desktop.keys(main_window, "ctrl+f")
        wait_for("full screen", lambda: desktop.geometry(desktop.window(re.escape(name)))[2:]
                 == (1920, 1200))
        desktop.screen("full-screen")
        display = desktop.window(re.escape(name))
        desktop.keys(display, "ctrl+f")
        wait_for("the window back", lambda: desktop.geometry(desktop.window(re.escape(name)))[2:]
                 == windowed[2:])
        desktop.keys(desktop.window(re.escape(name)), "Escape")
        wait_for("the display window to close", lambda: not desktop.window(re.escape(name)))
        desktop.keys(main_window, "End")
        wait_for("the display window again", lambda: desktop.window(re.escape(name)))

        # 4. The hand-over to Kel Vane, and Kel Vane starting the player.
        desktop.keys(main_window, "Home", "Next")
        desktop.keys(main_window, "alt+e")
        # Titled after the movie, never after the player's private copy.
        explored = r"Kel Vane - " + re.escape(os.path.basename(movie)) + r"\*?"
        wait_for("Kel Vane with the player's copy", lambda: desktop.window(explored))
        copy = os.path.join(runtime, "kelvane", "tempkvdoc.kv")
        with open(copy, "rb") as a, open(movie, "rb") as b:
            if a.read() != b.read():
                fail("the copy Kel Vane opened is not the movie")
        desktop.screen("explored")
        explorer = desktop.window(explored)
        desktop.keys(explorer, "alt+t", "p")
        wait_for("a second player", lambda: len(desktop.windows(title)) == 2)
        for window in desktop.windows(title):
            desktop.keys(window, "Escape")
        wait_for("both players to end", lambda: not desktop.windows(title))
    finally:
        for process in started:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in started:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
    print("the player on a desktop: made, played, shown, stored and handed over as expected")


def find_groove(picture):
    """The filled part of the first slider groove: left end and its length, at
    its middle row. The highlight colour is a saturated blue."""
    width, height = picture.size
    pixels = picture.load()
    for y in range(height):
        run_start, run = None, 0
        for x in range(width):
            r, g, b = pixels[x, y]
            if b > 150 and b - r > 100 and g > 90:
                if run_start is None:
                    run_start = x
                run += 1
            else:
                if run >= 40:
                    return run_start, y + 1, run
                run_start, run = None, 0
    return None


if __name__ == "__main__":
    main()
