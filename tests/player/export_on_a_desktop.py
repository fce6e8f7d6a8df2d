#!/usr/bin/env python3
"""The player's frame export on a real X server, used as a person uses it.

Usage (on an X server with a window manager, see tests/player/CMakeLists.txt):
    export_on_a_desktop.py <bin folder> <movie_frame tool> <scratch folder> [screenshot folder]

Every step is a key press that xdotool sends through the X server, and every
check reads what the programs show or leave behind:

1. Kel Vane makes a zoom movie and starts the player on it, as in
   player_on_a_desktop.py.
2. File > Save As AVI or PNGs...: the dialog is filled in with keys (a name,
   five frames a zoom, 12 frames a second) and confirmed; the AVI written in
   software has every frame, at the rate asked and the display's size cut to
   multiples of 4, and "Play when finished" hands it to the desktop.
3. Settings > Use OpenGL: the display window now draws with OpenGL, and shows
   the picture the software renderer draws (Mesa's rasteriser samples a
   little differently: compared by PSNR).
4. The same export with OpenGL on: an AVI of the same frames as the one
   written in software.
5. Back in software the display shows the zoom the export ended on, as the
   software renderer draws it. A series of PNG files that meets a frame file
   already there asks first; No writes nothing.
"""

import math
import os
import re
import signal
import subprocess
import sys
import time

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_on_a_desktop import (Desktop, fail, make_movie_and_play, private_session,  # noqa: E402
                                 wait_for)

FRAMES_PER_ZOOM = 5
RATE = 12


def psnr(a, b):
    """Peak signal-to-noise ratio of two pictures of one size, in dB."""
    difference = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    mean_square = sum(value * value for value in ImageStat.Stat(difference).rms) / 3
    return 99 if mean_square == 0 else 10 * math.log10(255 * 255 / mean_square)


def probe(path):
    """ffprobe's word on the first video stream, frames counted."""
    text = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=width,height,r_frame_rate,nb_read_frames", "-of", "default=nw=1", path],
        capture_output=True, text=True).stdout
    return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)


def frame_of(path, index, out):
    """Frame index of the movie as a PNG file (ffmpeg's decoding)."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", path, "-vf", f"select=eq(n\\,{index})",
                    "-frames:v", "1", out], check=True)
    return Image.open(out).convert("RGB")


def main():
    bin_folder, movie_frame, scratch = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else os.path.join(scratch, "shots")
    tools = os.path.join(scratch, "tools")
    out = os.path.join(scratch, "out")
    # The display at twice the movie's size, which is not a multiple of 4.
    env = private_session(scratch, 2, path_first=tools)
    for path in (shots, tools, out):
        os.makedirs(path, mode=0o700, exist_ok=True)
    # What the desktop is asked to open is noted, not opened.
    opened = os.path.join(scratch, "opened.txt")
    with open(os.path.join(tools, "xdg-open"), "w") as stub:
        stub.write(f'#!/bin/sh\necho "$@" >> "{opened}"\n')
    os.chmod(os.path.join(tools, "xdg-open"), 0o755)
    desktop = Desktop(env, shots)
    movie = os.path.join(scratch, "deep.kvz")
    started = []

    def start(program, *arguments):
        process = subprocess.Popen([os.path.join(bin_folder, program), *arguments], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(process)
        return process

    def export(main_window, name, label, answer=None):
        """File > Save As AVI or PNGs... filled in as a person does."""
        desktop.keys(main_window, "alt+f", "a")
        dialog = wait_for("the export dialog", lambda: desktop.window("Save As AVI"))
        desktop.focus(dialog)
        # The name's edit has the focus; the numbers are reached by the
        # keys their labels underline.
        desktop.xdotool("key", "ctrl+a")
        desktop.xdotool("type", "--delay", "10", name)
        desktop.keys(dialog, "alt+f", "ctrl+a")
        desktop.xdotool("type", str(FRAMES_PER_ZOOM))
        desktop.keys(dialog, "alt+d", "ctrl+a")
        desktop.xdotool("type", str(RATE))
        desktop.keys(dialog, "Tab")
        desktop.screen(f"{label}-dialog")
        desktop.keys(dialog, "Return")
        if answer:
            question = wait_for("the question", lambda: desktop.window("KV Movie Player"))
            desktop.screen(f"{label}-question")
            desktop.keys(question, answer)
        # The meter comes only once the export has set up its first frame
        # (slow under the sanitizers): an AVI is there once complete.
        wait_for("the export's end", lambda: not desktop.window("Save As AVI")
                 and not desktop.window("Rendering to .*")
                 and (answer or os.path.exists(name)), 240)
        time.sleep(0.5)
        desktop.screen(f"{label}-end")
        # A message left on the screen is a failure the user was told of.
        if desktop.xdotool("search", "--onlyvisible", "--name", "^KV Movie Player$").strip():
            fail(f"the {label} export ended with a message")

    try:
        # 1. Kel Vane makes the movie and starts the player on it.
        main_window, display = make_movie_and_play(desktop, start, movie)
        title = re.escape(os.path.basename(movie)) + " - KV Movie Player"
        desktop.keys(main_window, "p")
        time.sleep(0.5)

        # 2. The export in software.
        soft = os.path.join(out, "soft.avi")
        export(main_window, soft, "software")
        x, y, w, h = desktop.geometry(desktop.window(r"deep\.kvz"))
        info = probe(soft)
        frames = int(info.get("nb_read_frames", "0"))
        if frames < FRAMES_PER_ZOOM + 1 or (frames - 1) % FRAMES_PER_ZOOM:
            fail(f"the software AVI has {frames} frames, not a whole number of zooms")
        if info.get("r_frame_rate") != f"{RATE}/1":
            fail(f"the software AVI runs at {info.get('r_frame_rate')}, not {RATE}/1")
        if (int(info["width"]), int(info["height"])) != (w & ~3, h & ~3):
            fail(f"the software AVI is {info['width']}x{info['height']}, the display {w}x{h}")
        wait_for("the movie handed to the desktop", lambda: os.path.isfile(opened))
        with open(opened) as text:
            if soft not in text.read():
                fail("Play when finished did not hand the AVI to the desktop")

        # 3. OpenGL on: the display shows what the software renderer draws.
        desktop.keys(main_window, "Home")
        time.sleep(0.5)
        desktop.keys(main_window, "alt+s", "o")
        time.sleep(1)
        display = desktop.window(r"deep\.kvz")
        desktop.xdotool("windowraise", display)
        time.sleep(0.5)
        x, y, w, h = desktop.geometry(display)
        screen = desktop.screen("opengl-display")
        shown = screen.crop((x, y, x + w, y + h))
        wanted_path = os.path.join(shots, "wanted-opengl-display.png")
        subprocess.run([movie_frame, movie, "0", str(w), str(h), wanted_path], check=True)
        # Keyframes shown at their own size are resampled by the texture
        # inset: sharp detail loses a little; another picture, black or one
        # a few pixels off, falls far below.
        quality = psnr(shown, Image.open(wanted_path))
        if quality < 25:
            fail(f"the OpenGL display differs from the software renderer: PSNR {quality:.1f} dB")

        # 4. The same export drawn by OpenGL.
        gl = os.path.join(out, "gl.avi")
        export(main_window, gl, "opengl")
        info = probe(gl)
        if int(info.get("nb_read_frames", "0")) != frames:
            fail(f"the OpenGL AVI has {info.get('nb_read_frames')} frames, not {frames}")
        if (int(info["width"]), int(info["height"])) != (w & ~3, h & ~3):
            fail(f"the OpenGL AVI is {info['width']}x{info['height']}, the display {w}x{h}")
        for index in (0, frames // 2, frames - 1):
            a = frame_of(soft, index, os.path.join(shots, f"soft-frame-{index}.png"))
            b = frame_of(gl, index, os.path.join(shots, f"gl-frame-{index}.png"))
            quality = psnr(a, b)
            if quality < 25:
                fail(f"frame {index} differs between the two AVIs: PSNR {quality:.1f} dB")

        # 5. PNG files meeting one already there: No writes nothing.
        # Back to software: the first frame after the swap, at the zoom the
        # export ended on, is drawn at the display's size.
        desktop.keys(main_window, "alt+s", "o")
        time.sleep(1)
        display = desktop.window(r"deep\.kvz")
        desktop.xdotool("windowraise", display)
        time.sleep(0.5)
        x, y, w, h = desktop.geometry(display)
        shown = desktop.screen("software-again").crop((x, y, x + w, y + h))
        wanted_path = os.path.join(shots, "wanted-software-again.png")
        subprocess.run([movie_frame, movie, "3", str(w), str(h), wanted_path], check=True)
        quality = psnr(shown, Image.open(wanted_path))
        if quality < 30:
            fail(f"the display after OpenGL differs from the software renderer: PSNR {quality:.1f} dB")
        taken = os.path.join(out, "deep000002.png")
        with open(taken, "w") as text:
            text.write("mine")
        export(main_window, os.path.join(out, "deep.png"), "png-refused", answer="n")
        with open(taken) as text:
            if text.read() != "mine":
                fail("the frame file already there was replaced after No")
        if os.path.exists(os.path.join(out, "deep000000.png")):
            fail("frames were written after No")
        desktop.screen("after")
        for window in desktop.windows(title):
            desktop.keys(window, "Escape")
        wait_for("the player to end", lambda: not desktop.windows(title))
    finally:
        for process in started:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in started:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
    print("the export on a desktop: AVIs in software and OpenGL alike, and no file replaced "
          "unasked")


if __name__ == "__main__":
    main()
