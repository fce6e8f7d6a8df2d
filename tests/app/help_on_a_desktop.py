#!/usr/bin/env python3
"""The help of Kel Vane and its movie player on a desktop without a web browser.

Usage (on an X server with a window manager, see tests/app/CMakeLists.txt):
    help_on_a_desktop.py <bin folder> <movie.kvz> <scratch folder> [screenshot folder]

The desktop's opener on PATH is a stand-in that notes what it is given and
opens nothing, as on a desktop with no browser. Every step is a key that
xdotool sends through the X server, and every check reads the window titles
the help window takes from its pages:

1. F1 in Kel Vane's main window shows the contents; Tab and Return follow
   its first link, Alt+Left comes back. Shift+F1 shows the fractal window's
   page.
2. F1 in a tool window (Set Location) shows its page; F1 in a modal dialog
   (Fractal Size) shows its page, and the help window still takes keys
   (Alt+Home, the contents) while the dialog is up.
3. F1 in the player shows the player's own help.

Screenshots of the pages go to the screenshot folder. Nothing may reach the
desktop's opener.
"""

import os
import re
import shutil
import subprocess
import sys
import time

DEADLINE = 60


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

    def window(self, title):
        found = self.xdotool("search", "--name", f"^{title}$").split()
        return found[0] if found else None

    def keys(self, window, *keys):
        self.xdotool("windowactivate", "--sync", window)
        self.xdotool("windowfocus", "--sync", window)
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.6 if key.startswith("alt+") else 0.2)

    def screen(self, name):
        self.count += 1
        path = os.path.join(self.shots, f"{self.count:02d}-{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)


def main():
    bin_folder, movie, scratch = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else os.path.join(scratch, "shots")
    shutil.rmtree(scratch, ignore_errors=True)
    home = os.path.join(scratch, "home")
    runtime = os.path.join(scratch, "run")
    tools = os.path.join(scratch, "tools")
    for path in (home, runtime, tools, shots):
        os.makedirs(path, mode=0o700, exist_ok=True)
    settings = os.path.join(home, ".config", "VarlowSoftware")
    os.makedirs(settings, mode=0o700)
    with open(os.path.join(settings, "registry.reg"), "w") as out:
        out.write('KVREG 1\n'
                  '[Software\\VarlowSoftware\\Kelvane\\VariousSettings]\n'
                  '"CheckForUpdates"="False"\n'
                  '[Software\\VarlowSoftware\\Kel Vane\\Tip]\n'
                  '"StartUp"=dword:00000001\n')
    opened = os.path.join(scratch, "opened.txt")
    with open(os.path.join(tools, "xdg-open"), "w") as stand_in:
        stand_in.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{opened}"\nexit 3\n')
    os.chmod(os.path.join(tools, "xdg-open"), 0o755)
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "QT_", "KDE_", "GNOME_", "DESKTOP_"))
           and key not in ("BROWSER", "DEFAULT_BROWSER")}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               TMPDIR=scratch, QT_QPA_PLATFORM="xcb",
               PATH=tools + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
    desktop = Desktop(env, shots)
    started = []

    def start(program, *arguments):
        process = subprocess.Popen([os.path.join(bin_folder, program), *arguments], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(process)
        return process

    def help_shows(title):
        return wait_for(f"the help window on '{title}'",
                        lambda: desktop.window(re.escape(title)))

    try:
        # 1. The contents, a link followed and back, the fractal window's page.
        start("kelvane")
        chooser = wait_for("New Fractal", lambda: desktop.window("New Fractal"))
        desktop.keys(chooser, "Return")
        explorer = wait_for("Kel Vane's fractal", lambda: desktop.window("Kel Vane - Untitled1"))
        desktop.keys(explorer, "F1")
        help_window = help_shows("Kel Vane Help")
        desktop.screen("contents")
        # Tab steps through the links: the contents' eight sections, then the
        # New Fractal dialog box's page.
        desktop.keys(help_window, *(["Tab"] * 9), "Return")
        linked = wait_for("a page the contents link to",
                          lambda: desktop.xdotool("getwindowname", help_window).strip()
                          != "Kel Vane Help" and desktop.xdotool("getwindowname", help_window))
        desktop.screen("linked page")
        desktop.keys(help_window, "alt+Left")
        help_shows("Kel Vane Help")
        desktop.keys(explorer, "shift+F1")
        help_shows("Fractal window - Kel Vane Help")
        desktop.screen("fractal window page")

        # 2. A tool window's page, then a modal dialog's, with the help
        # window still taking keys while the dialog is up.
        desktop.keys(explorer, "alt+t", "l")
        location = wait_for("Set Location", lambda: desktop.window("Set Location.*"))
        desktop.keys(location, "F1")
        help_shows("Set Location window - Kel Vane Help")
        desktop.screen("set location page")
        desktop.keys(location, "Escape")
        # Two items of the Tools menu start with F: the first is Fractal Size.
        desktop.keys(explorer, "alt+t", "f", "Return")
        size = wait_for("Fractal Size", lambda: desktop.window("Fractal Size.*"))
        desktop.keys(size, "F1")
        help_window = help_shows("Fractal Size dialog box - Kel Vane Help")
        desktop.screen("fractal size page over its dialog")
        desktop.keys(help_window, "alt+Home")
        help_shows("Kel Vane Help")
        desktop.keys(size, "Escape")
        wait_for("Fractal Size to close", lambda: not desktop.window("Fractal Size.*"))
        # The help window outlives the dialog it was opened over.
        help_shows("Kel Vane Help")

        # 3. The player's own help.
        start("reelplay", movie)
        title = re.escape(os.path.basename(movie)) + " - KV Movie Player"
        player = wait_for("the player", lambda: desktop.window(title))
        desktop.keys(player, "F1")
        help_shows("KV Movie Player Help")
        desktop.screen("player contents")

        if os.path.exists(opened):
            with open(opened) as log:
                fail(f"the desktop was asked to open {log.read().split()}")
        print(f"help shown in its own window: {linked.strip()} among the pages; "
              f"screenshots in {shots}")
    finally:
        for process in started:
            process.terminate()
        for process in started:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    main()
