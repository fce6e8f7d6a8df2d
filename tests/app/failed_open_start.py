#!/usr/bin/env python3
"""A start from the command line with a document that cannot be opened.

Usage (on an X server with a window manager, see tests/app/CMakeLists.txt):
    failed_open_start.py <kelvane> <scratch folder>

Starts the program as a user does, `kelvane empty.kv` in a home of its own,
with its splash. The message that the file cannot be loaded is answered with
the Return key (xdotool), once after the splash has run out and once while it
still shows (a key then closes the splash first, as it always does). Either
way the start must go on as a plain one: the New Fractal dialog box, and
after it the tip of the day.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player"))
from player_on_a_desktop import fail, wait_for  # noqa: E402


class Program:
    def __init__(self, env, process):
        self.env = env
        self.process = process

    def xdotool(self, *arguments):
        return subprocess.run(("xdotool",) + arguments, capture_output=True, text=True,
                              env=self.env).stdout

    def windows(self):
        """The program's windows on the screen: (id, name, types)."""
        found = []
        for window in self.xdotool("search", "--onlyvisible", "--pid",
                                   str(self.process.pid)).split():
            name = self.xdotool("getwindowname", window).strip()
            types = subprocess.run(("xprop", "-id", window, "_NET_WM_WINDOW_TYPE"),
                                   capture_output=True, text=True, env=self.env).stdout
            found.append((window, name, types))
        return found

    def splash(self):
        return [w for w, _, types in self.windows() if "_NET_WM_WINDOW_TYPE_SPLASH" in types]

    def window(self, title, dialog=False):
        for window, name, types in self.windows():
            if name == title and (not dialog or "_NET_WM_WINDOW_TYPE_DIALOG" in types):
                return window
        return None

    def key(self, window, key):
        self.xdotool("windowactivate", "--sync", window)
        self.xdotool("key", key)


def start(kelvane, scratch, case):
    folder = os.path.join(scratch, case)
    home = os.path.join(folder, "home")
    runtime = os.path.join(folder, "run")
    for path in (home, runtime):
        os.makedirs(path, mode=0o700)
    # A user's first start, except that it asks no server for a newer version.
    settings = os.path.join(home, ".config", "VarlowSoftware")
    os.makedirs(settings, mode=0o700)
    with open(os.path.join(settings, "registry.reg"), "w") as registry:
        registry.write('KVREG 1\n'
                       '[Software\\VarlowSoftware\\Kelvane\\VariousSettings]\n'
                       '"CheckForUpdates"="False"\n')
    open(os.path.join(folder, "empty.kv"), "wb").close()
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "QT_", "KDE_", "GNOME_", "DESKTOP_"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               TMPDIR=folder, QT_QPA_PLATFORM="xcb")
    log = open(os.path.join(folder, "explorer.log"), "wb")
    process = subprocess.Popen([kelvane, "empty.kv"], cwd=folder, env=env, stdout=log,
                               stderr=subprocess.STDOUT)
    return Program(env, process), log


def try_case(kelvane, scratch, case, while_splash_shows):
    program, log = start(kelvane, scratch, case)
    try:
        box = wait_for("the message that the file cannot be loaded",
                       lambda: program.window("Kel Vane", dialog=True))
        if while_splash_shows:
            if program.splash():
                program.key(box, "Return")
                wait_for("the splash to close on the key", lambda: not program.splash())
        else:
            wait_for("the splash to run out", lambda: not program.splash())
        # Return until the box has gone: a key that closed the splash did
        # nothing else.
        deadline = time.monotonic() + 20
        while program.window("Kel Vane", dialog=True):
            if time.monotonic() > deadline:
                fail("the message does not close on Return")
            program.key(box, "Return")
            time.sleep(0.5)
        chooser = wait_for("the New Fractal dialog box", lambda: program.window("New Fractal"),
                           seconds=20)
        if program.window("Tip of the Day"):
            fail("the tip shows before the chooser has closed")
        program.key(chooser, "Escape")
        wait_for("the tip of the day", lambda: program.window("Tip of the Day"), seconds=20)
        print(f"{case}: the chooser, then the tip")
    finally:
        program.process.send_signal(signal.SIGTERM)
        try:
            program.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.process.kill()
            program.process.wait()
        log.close()


def main():
    kelvane, scratch = sys.argv[1:3]
    shutil.rmtree(scratch, ignore_errors=True)
    try_case(kelvane, scratch, "answered after the splash", while_splash_shows=False)
    try_case(kelvane, scratch, "answered while the splash shows", while_splash_shows=True)


if __name__ == "__main__":
    main()
