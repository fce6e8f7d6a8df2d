#!/usr/bin/env python3
"""Replays a recorded explorer session with exact rationals and checks the
location a saved document holds.

The session (JSON) gives the view's size and what the user did, in view
pixels: double-clicks, wheel notches, rotating drags and undos. The replay
follows the program's own arithmetic of the frame, with fractions in place of
fixed-point numbers: the default frame of height 4.2 about 0 squared for the
grid, zooms that move the point under the source cell to the destination
cell, the snap of a grid row and column onto the axes (which a later zoom
sees, since a cell on an axis samples exactly 0), and undo steps holding the
unsnapped centre and top-edge midpoint. It knows the default mouse tables
(a left double-click zooms in by two about the clicked pixel, a right one
out by two about the centre, a wheel notch forward by two about the cursor); a rotation is only recorded, since every
session undoes it.

The saved "KVPL" chunk stores each number as an n-byte big-endian integer S
meaning S * 2**(35 - 8n), truncated; the check allows two units of that last
place (the program's numbers are themselves rounded far below it). It also
compares the zoom count, log2(4.201 / height), with the expected one.

usage: session_oracle.py session.json document.kv
"""
import json
import math
import struct
import sys
from fractions import Fraction as F


def half(v):
    return v / 2


class Location:
    def __init__(self, width, height):
        self.w, self.h = width, height
        # The default frame squared for the grid: height 4.2 about 0.
        x = F(21, 10) * width / height
        self.ul = (-x, F(21, 10))
        self.ur = (x, F(21, 10))
        self.br = (x, -F(21, 10))
        self.snap = (F(0), F(0))
        self.find_symmetry_lines()

    def steps(self):
        column = ((self.ur[0] - self.ul[0]) / self.w, (self.ur[1] - self.ul[1]) / self.w)
        row = ((self.br[0] - self.ur[0]) / self.h, (self.br[1] - self.ur[1]) / self.h)
        return column, row

    def find_symmetry_lines(self):
        """Discards the old snap, then moves the frame so that the grid row
        nearest the real axis and the column nearest the imaginary axis lie
        exactly on them (an upright frame of at least 10x10 cells only)."""
        self.snap = (F(0), F(0))
        self.row = self.column = -1
        column, row = self.steps()
        if self.h < 10 or self.w < 10 or self.ul[1] != self.ur[1] or not self.ul[0] < self.ur[0]:
            return
        sx, sy = F(0), F(0)
        if self.ul[1] > 0 and self.br[1] < 0:
            s = -row[1]
            r = (self.ul[1] - half(row[1])) / s + F(1, 10000)
            if 0 <= r < self.h:
                self.row = math.floor(r)
                sy = self.ul[1] + row[1] * self.row
        if self.ul[0] < 0 and self.ur[0] > 0:
            r = (-self.ul[0] + half(column[0])) / column[0] + F(1, 10000)
            if 0 <= r < self.w:
                self.column = math.floor(r)
                sx = self.ul[0] + column[0] * self.column
        self.ul = (self.ul[0] - sx, self.ul[1] - sy)
        self.ur = (self.ur[0] - sx, self.ur[1] - sy)
        self.br = (self.br[0] - sx, self.br[1] - sy)
        self.snap = (sx, sy)

    def pixel_to_complex(self, a, b):
        column, row = self.steps()
        x = F(0) if a == self.column else self.ul[0] + column[0] * a + row[0] * b
        y = F(0) if b == self.row else self.ul[1] + column[1] * a + row[1] * b
        return x, y

    def zoom_rect(self, a, b, c, d, factor):
        px, py = self.pixel_to_complex(a, b)
        column, row = self.steps()
        column = (column[0] / factor, column[1] / factor)
        row = (row[0] / factor, row[1] / factor)
        ul = (px - column[0] * c - row[0] * d, py - column[1] * c - row[1] * d)
        ur = (ul[0] + column[0] * self.w, ul[1] + column[1] * self.w)
        br = (ur[0] + row[0] * self.h, ur[1] + row[1] * self.h)
        self.ul, self.ur, self.br = ul, ur, br
        self.find_symmetry_lines()

    def capture(self):
        """The undo step: unsnapped centre and top-edge midpoint."""
        centre = (half(self.ul[0] + self.br[0]) + self.snap[0],
                  half(self.ul[1] + self.br[1]) + self.snap[1])
        top = (half(self.ul[0] + self.ur[0]) + self.snap[0],
               half(self.ul[1] + self.ur[1]) + self.snap[1])
        return centre, top

    def apply(self, state):
        (cx, cy), (tx, ty) = state
        row = ((cx - tx) * 2 / self.h, (cy - ty) * 2 / self.h)
        column = (-row[1], row[0])
        w, h = self.w, self.h
        self.ul = (cx + half(-column[0] * w - row[0] * h), cy + half(-column[1] * w - row[1] * h))
        self.ur = (cx + half(column[0] * w - row[0] * h), cy + half(column[1] * w - row[1] * h))
        self.br = (cx + half(column[0] * w + row[0] * h), cy + half(column[1] * w + row[1] * h))
        self.find_symmetry_lines()


def align_to_symmetry(location, x, y):
    """A zoom out by exactly 2 moves its source pixel onto the parity of the
    symmetry row and column (one back when one on would leave the grid)."""
    def align(v, line, size):
        if line < 0 or (v - line) % 2 == 0:
            return v
        return v + 1 if v + 1 < size else v - 1
    return align(x, location.column, location.w), align(y, location.row, location.h)


def replay(session):
    w, h = session["width"], session["height"]
    location = Location(w, h)
    location.rotated = False
    undo = []  # the state before each step not undone
    for step in session["steps"]:
        if "double_click" in step:
            x, y = step["double_click"]
            undo.append(location.capture())
            if step.get("button") == "left":
                # "Zoom in two" about the clicked pixel.
                location.zoom_rect(x, y, x, y, 2)
            elif step.get("button") == "right":
                # "Zoom out two" about the centre, whose source pixel takes
                # the parity of the symmetry lines.
                cx, cy = align_to_symmetry(location, w // 2, h // 2)
                location.zoom_rect(cx, cy, w // 2, h // 2, F(1, 2))
            else:
                raise SystemExit("unknown button %r" % step.get("button"))
        elif "wheel" in step:
            notches = step["wheel"] // 120
            x, y = step["at"]
            undo.append(location.capture())
            location.zoom_rect(x, y, x, y, F(2) ** notches)
        elif "rotate_drag" in step:
            undo.append(location.capture())
            location.rotated = True
        elif "undo" in step:
            location.apply(undo.pop())
            location.rotated = False
        else:
            raise SystemExit("unknown step %r" % step)
    if getattr(location, "rotated", False):
        raise SystemExit("a rotation that is not undone cannot be replayed")
    return location


def read_location_chunk(path):
    data = open(path, "rb").read()
    off_bits = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bit_count, _, _, _, _, colours_used = struct.unpack_from(
        "<IiiHHIIiiI", data, 14)
    colours = colours_used or (1 << bit_count if bit_count <= 8 else 0)
    block = data[14 + header_size + 4 * colours:off_bits]
    if block[:4] != b"MAND":
        raise SystemExit("no MAND block")
    pos = 8
    while pos < len(block):
        tag, length = struct.unpack_from("<4sI", block, pos)
        if tag == b"KVPL":
            chunk = block[pos + 8:pos + 8 + length]
            version, n = struct.unpack_from("<iI", chunk, 0)
            if version != 2:
                raise SystemExit("KVPL version %d" % version)
            numbers = [int.from_bytes(chunk[8 + k * n:8 + (k + 1) * n], "big", signed=True)
                       for k in range(6)]
            return n, numbers, (width, abs(height))
        pos += 8 + length
    raise SystemExit("no KVPL chunk")


def main():
    session = json.load(open(sys.argv[1]))
    n, stored, size = read_location_chunk(sys.argv[2])
    if size != (session["width"], session["height"]):
        raise SystemExit("picture %s, session %dx%d" % (size, session["width"], session["height"]))
    location = replay(session)
    (cx, cy), (tx, ty) = location.capture()
    unit = F(2) ** (35 - 8 * n)
    names = ["centre x", "centre y", "top x", "top y"]
    bad = 0
    for name, want, got in zip(names, (cx, cy, tx, ty), stored):
        expected = math.floor(want / unit)
        ok = abs(got - expected) <= 2
        bad += not ok
        print("%s %-8s expected %.25e, file %.25e (%+d units of 2^%d)" % (
            "ok  " if ok else "FAIL", name, float(want), float(got * unit), got - expected,
            35 - 8 * n))
    expected_height = 2 * math.hypot(float(cx - tx), float(cy - ty))
    zoom_file = math.log2(4.201 / (2 * math.hypot(float((stored[0] - stored[2]) * unit),
                                                  float((stored[1] - stored[3]) * unit))))
    zoom_expected = math.log2(4.201 / expected_height)
    ok = abs(zoom_file - zoom_expected) < 1e-12
    bad += not ok
    print("%s zoom count expected %.15f, file %.15f" % (
        "ok  " if ok else "FAIL", zoom_expected, zoom_file))
    for k, name in ((4, "seed x"), (5, "seed y")):
        if stored[k] != 0:
            print("FAIL %s is %d, expected 0" % (name, stored[k]))
            bad += 1
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
