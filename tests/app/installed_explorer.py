#!/usr/bin/env python3
"""Installs the build into a scratch prefix and tries the installed programs.

Usage (on an X server, see tests/app/CMakeLists.txt):
    installed_explorer.py <cmake> <build folder> <scratch folder> <movie.kvz> [screenshot.png]

Checks what `cmake --install` lays out (the explorer and the player with the
plug-ins and help in one folder, the command links, libfixmath, the desktop
files and icons, no run path into the build), then starts the installed
command as a user would, in a home of its own, and drives it with real key
presses (xdotool): the New Fractal list is walked through, which leaves a
preview stamp for every formula, so every plug-in must have been listed;
Alt+H in that dialog and F1 in the main window must show the installed help
pages in the program's own help window, never handing them to the desktop (a
stand-in xdg-open on PATH notes what it is given). Tools > Play Zoom Movie
must start the installed player beside it, whose F1 shows its own help; the
player's command plays the movie given. The windows must carry their
program's name and icon.
"""

import glob
import os
import shutil
import signal
import subprocess
import sys
import time

PLUGINS = ("Mandelbrot", "Quadrix", "Sundry", "Veiled", "Zpower")


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def wait_for(what, condition, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    fail(f"timed out waiting for {what}")


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def xdotool(*arguments, env):
    return subprocess.run(("xdotool",) + arguments, capture_output=True, text=True,
                          env=env).stdout.split()


def window_named(title, env):
    # xdotool matches a regular expression against the window names. Qt
    # names its hidden helper windows after the program too, without an
    # icon, so only a window on the screen counts.
    found = xdotool("search", "--onlyvisible", "--name", f"^{title}$", env=env)
    return found[0] if found else None


def has_icon(window, env):
    return "Icon (" in run("xprop", "-id", window, "_NET_WM_ICON", env=env)


def wait_for_icon(window, env, seconds=10):
    # The icon may reach the window a moment after its name does.
    deadline = time.monotonic() + seconds
    while not has_icon(window, env):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def end_installed_programs(prefix):
    # A player the explorer started runs detached from it: whatever still
    # runs from the scratch install ends with the test.
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            program = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        if program.startswith(os.path.realpath(prefix) + os.sep):
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass


def check_layout(prefix, build):
    program_dir = glob.glob(os.path.join(prefix, "lib*", "**", "kelvane", "kelvane"),
                            recursive=True)
    if len(program_dir) != 1:
        fail(f"no single installed program folder: {program_dir}")
    # The folder as the running program sees it, links resolved.
    folder = os.path.dirname(os.path.realpath(program_dir[0]))
    player = os.path.join(os.path.dirname(program_dir[0]), "reelplay")
    for command, program in ((os.path.join(prefix, "bin", "kelvane"), program_dir[0]),
                             (os.path.join(prefix, "bin", "reelplay"), player)):
        if not os.path.islink(command) or os.path.realpath(command) != os.path.realpath(program):
            fail(f"{command} does not lead to {program}")
        if os.path.isabs(os.readlink(command)):
            fail(f"the command link {command} is absolute, so the tree cannot be moved")
    expected = [os.path.join(folder, "Plugins64", name + ".so") for name in PLUGINS]
    # The libraries the program shares with its plug-ins, beside it.
    expected += [os.path.join(folder, f"libkelvane_{name}.so")
                 for name in ("platform", "framework", "framework_ui")]
    expected += [player,
                 os.path.join(folder, "reelplay-help", "index.htm"),
                 os.path.join(prefix, "share", "applications", "reelplay.desktop"),
                 os.path.join(prefix, "share", "mime", "packages", "reelplay-mime.xml"),
                 os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", "reelplay.svg"),
                 os.path.join(prefix, "share", "icons", "hicolor", "48x48", "apps", "reelplay.png"),
                 os.path.join(folder, "help", "index.htm"),
                 os.path.join(folder, "Kelvanetips.txt"),
                 os.path.join(folder, "help", "html", "NewFractaldialogbox.htm"),
                 os.path.join(prefix, "include", "Fixmath.h"),
                 os.path.join(prefix, "share", "applications", "kelvane.desktop"),
                 os.path.join(prefix, "share", "mime", "packages", "kelvane-mime.xml"),
                 os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", "kelvane.svg"),
                 os.path.join(prefix, "share", "icons", "hicolor", "48x48", "apps", "kelvane.png")]
    fixmath = glob.glob(os.path.join(prefix, "lib*", "**", "libfixmath.so"), recursive=True)
    if len(fixmath) != 1:
        fail(f"no single libfixmath.so: {fixmath}")
    missing = [path for path in expected if not os.path.isfile(path)]
    if missing:
        fail(f"not installed: {missing}")
    for program, document in (("kelvane", "x-kelvane-document"),
                              ("reelplay", "x-kelvane-zoom-movie")):
        with open(os.path.join(prefix, "share", "applications", program + ".desktop")) as entry:
            text = entry.read()
        if f"Icon={program}\n" not in text or f"MimeType=application/{document};" not in text:
            fail(f"the desktop entry of {program} names no icon or document type")
    # Nothing installed may look for libraries in the build tree, and nothing
    # installed keeps the build's debug information: a packaged program is
    # stripped (the program starting below shows that it still runs).
    for binary in [program_dir[0], player, fixmath[0]] + expected[:len(PLUGINS) + 3]:
        dynamic = run("readelf", "-d", binary)
        for line in dynamic.splitlines():
            if ("RUNPATH" in line or "RPATH" in line) and os.path.realpath(build) in line:
                fail(f"{binary} keeps a run path into the build: {line.strip()}")
        sections = run("readelf", "-S", "-W", binary)
        if ".debug_" in sections or ".symtab" in sections:
            fail(f"{binary} is installed with its debug information or symbol table")
    # All of it is some 7 MB; with debug information it was over 150 MB. The
    # build gives the limit where its code is what users get.
    limit = int(os.environ.get("KELVANE_INSTALL_SIZE_LIMIT_MB", "0"))
    size = sum(os.path.getsize(os.path.join(where, name))
               for where, _, names in os.walk(prefix) for name in names
               if not os.path.islink(os.path.join(where, name)))
    if limit and size > limit << 20:
        fail(f"{size} bytes installed, more than {limit} MB")
    return folder


def main():
    cmake, build, scratch, movie = sys.argv[1:5]
    screenshot = sys.argv[5] if len(sys.argv) > 5 else None
    shutil.rmtree(scratch, ignore_errors=True)
    prefix = os.path.join(scratch, "prefix")
    run(cmake, "--install", build, "--prefix", prefix)
    folder = check_layout(prefix, build)

    home = os.path.join(scratch, "home")
    runtime = os.path.join(scratch, "run")
    tools = os.path.join(scratch, "tools")
    for path in (home, runtime, tools):
        os.makedirs(path, mode=0o700)
    # A start as a user's first, except that it asks no server for a newer
    # version and shows no tip over the windows the test works with.
    settings = os.path.join(home, ".config", "VarlowSoftware")
    os.makedirs(settings, mode=0o700)
    with open(os.path.join(settings, "registry.reg"), "w") as registry:
        registry.write('KVREG 1\n'
                       '[Software\\VarlowSoftware\\Kelvane\\VariousSettings]\n'
                       '"CheckForUpdates"="False"\n'
                       '[Software\\VarlowSoftware\\Kel Vane\\Tip]\n'
                       '"StartUp"=dword:00000001\n')
    opened = os.path.join(scratch, "opened.txt")
    # The desktop's opener, as Qt finds it on PATH: notes what it is given.
    with open(os.path.join(tools, "xdg-open"), "w") as stand_in:
        stand_in.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{opened}"\n')
    os.chmod(os.path.join(tools, "xdg-open"), 0o755)

    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "QT_", "KDE_", "GNOME_", "DESKTOP_"))
           and key not in ("BROWSER", "DEFAULT_BROWSER")}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               TMPDIR=scratch, QT_QPA_PLATFORM="xcb",
               PATH=tools + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
    # The output goes to a file: a player the explorer started keeps what it
    # inherited open, and a pipe would then never end.
    log_path = os.path.join(scratch, "explorer.log")
    log = open(log_path, "wb")
    explorer = subprocess.Popen([os.path.join(prefix, "bin", "kelvane")], env=env,
                                stdout=log, stderr=subprocess.STDOUT)
    try:
        chooser = wait_for("the New Fractal dialog box", lambda: window_named("New Fractal", env))
        # The windows' names are the program's own, with nothing appended.
        names = run("xprop", "-id", chooser, "_NET_WM_NAME", "_NET_WM_ICON", env=env)
        if '_NET_WM_NAME(UTF8_STRING) = "New Fractal"' not in names:
            fail(f"the dialog's title is not its own: {names.splitlines()[0]}")
        if not wait_for_icon(chooser, env):
            fail("the dialog shows no icon")

        # Every formula of the list, one after the other: each leaves its stamp.
        xdotool("windowfocus", "--sync", chooser, env=env)
        xdotool("key", "--delay", "30", *(["Down"] * 80), env=env)
        stamps = os.path.join(home, "Documents", "Kel Vane", "plugin_stamps")

        def every_plugin_stamped():
            names = os.listdir(stamps) if os.path.isdir(stamps) else []
            return all(any(n.startswith(plugin + "_") for n in names) for plugin in PLUGINS)
        wait_for(f"a stamp of every plug-in in {stamps}", every_plugin_stamped)

        def opened_pages():
            if not os.path.exists(opened):
                return []
            with open(opened) as log:
                return log.read().split()
        xdotool("key", "alt+h", env=env)
        wait_for("the chooser's help page",
                 lambda: window_named("New Fractal dialog box - Kel Vane Help", env))
        xdotool("windowfocus", "--sync", chooser, env=env)
        xdotool("key", "Escape", env=env)
        wait_for("the chooser to close", lambda: not window_named("New Fractal", env))
        main_window = wait_for("the main window", lambda: window_named("Kel Vane", env))
        if not wait_for_icon(main_window, env):
            fail("the main window shows no icon")
        xdotool("windowfocus", "--sync", main_window, env=env)
        xdotool("key", "F1", env=env)
        wait_for("the contents page", lambda: window_named("Kel Vane Help", env))
        if screenshot:
            subprocess.run(["import", "-window", "root", screenshot], env=env, check=False)
        if opened_pages():
            fail(f"the help was handed to the desktop: {opened_pages()}")
        xdotool("windowfocus", "--sync", main_window, env=env)

        # The player beside the explorer, started by its Tools menu without a
        # movie (none was made in this run), with its own icon and help.
        xdotool("key", "alt+t", env=env)
        time.sleep(0.5)
        xdotool("key", "p", env=env)
        player = wait_for("the player", lambda: window_named("KV Movie Player", env))
        if not wait_for_icon(player, env):
            fail("the player's window shows no icon")
        xdotool("windowfocus", "--sync", player, env=env)
        xdotool("key", "F1", env=env)
        wait_for("the player's help page", lambda: window_named("KV Movie Player Help", env))
        if opened_pages():
            fail(f"the player's help was handed to the desktop: {opened_pages()}")
        xdotool("windowfocus", "--sync", player, env=env)
        xdotool("key", "Escape", env=env)
        wait_for("the player to end", lambda: not window_named("KV Movie Player", env))

        # The player's command plays the movie it is given.
        played = subprocess.Popen([os.path.join(prefix, "bin", "reelplay"), movie], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        title = os.path.basename(movie) + " - KV Movie Player"
        try:
            wait_for("the player with the movie", lambda: window_named(title, env))
            wait_for("the player's display window",
                     lambda: window_named(os.path.basename(movie), env))
        finally:
            played.terminate()
            played.wait(timeout=10)
    finally:
        explorer.send_signal(signal.SIGTERM)
        try:
            explorer.wait(timeout=10)
        except subprocess.TimeoutExpired:
            explorer.kill()
            explorer.wait()
        end_installed_programs(prefix)
        log.close()
        with open(log_path, "rb") as output:
            text = output.read()
        if text:
            print(text.decode(errors="replace"))
    print("installed programs: layout, formulas, help and the player as expected")


if __name__ == "__main__":
    main()
