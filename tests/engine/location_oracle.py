#!/usr/bin/python3
"""Checks of fractal location frames in exact rational arithmetic (and mpmath
for logarithms and angles), written from the frame rules alone.

Reads one request per line on stdin and answers each with "ok" or the first
rule the frame breaks. A frame travels as

  W H ROW COLUMN ZOOM ROTATION BITS N1 .. N14

the grid size, the symmetry row and column, the zoom count, the rotation,
the precision bits and the fourteen 120-word numbers UL.x UL.y UR.x UR.y BR.x
BR.y seed.x seed.y columnStep.x columnStep.y rowStep.x rowStep.y snap.x snap.y,
each as the hexadecimal signed integer of its words (value = N / 2^7613).

Requests:
  frame F                      the derived values and symmetry lines of F
  pixels F A B X Y N XN YN     cell (A, B) is (X, Y), and (XN, YN) the same
                               worked on the top N words
  zoom F1 F2 A B C D FACTOR    F2 is F1 zoomed by FACTOR, (A, B) moving to (C, D)
  zoomcount F1 F2 POWER        F2 is F1 zoomed by 2^POWER about its centre
  levelled F1 F2               F2 is F1 rotated there and back
"""
import math
import sys
from fractions import Fraction

import mpmath

WORDS = 120
F = 64 * WORDS - 67
UNIT = Fraction(1, 1 << F)
NAMES = ("ulx", "uly", "urx", "ury", "brx", "bry", "jx", "jy", "csx", "csy", "rsx", "rsy",
         "snapx", "snapy")
FRAME_FIELDS = 7 + len(NAMES)

mpmath.mp.prec = 300


class Frame:
    def __init__(self, fields):
        self.width, self.height, self.row, self.column = (int(v) for v in fields[:4])
        self.zoom, self.rotation = float(fields[4]), float(fields[5])
        self.bits = int(fields[6])
        self.w = {name: int(v, 16) for name, v in zip(NAMES, fields[7:FRAME_FIELDS])}

    def value(self, name):
        return Fraction(self.w[name]) * UNIT

    def unsnapped(self, name):
        """The frame the user chose: the held corner plus its snap offset."""
        return self.value(name) + self.value("snap" + name[-1])


def mp(x):
    return mpmath.mpf(x.numerator) / x.denominator


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def leading_bits(w):
    return WORDS * 64 - (w if w >= 0 else ~w).bit_length() - 67


def nearly_equal(a, b):
    mask = (1 << 64) - 1
    return (a >> 64) == (b >> 64) and abs((a & mask) - (b & mask)) <= 4999


def expected_line(origin, step, cells):
    """The row (or column) whose sample lies nearest the axis, the larger
    one when the axis lies halfway or up to 0.0001 of a step short of it:
    origin + k step = 0 with origin and step as integers of the unit."""
    r = Fraction(-origin + trunc_div(step, 2), step) + Fraction(1, 10000)
    return math.floor(r) if 0 <= r < cells else -1


def centre(f):
    return ((f.unsnapped("ulx") + f.unsnapped("brx")) / 2, (f.unsnapped("uly") + f.unsnapped("bry")) / 2)


def height(f):
    return mpmath.sqrt(mp(f.value("urx") - f.value("brx")) ** 2 + mp(f.value("ury") - f.value("bry")) ** 2)


def check_frame(f):
    w = f.w
    if f.width and f.height:
        for step, a, b, n in (("csx", "urx", "ulx", f.width), ("csy", "ury", "uly", f.width),
                              ("rsx", "brx", "urx", f.height), ("rsy", "bry", "ury", f.height)):
            if w[step] != trunc_div(w[a] - w[b], n):
                return "%s is not (%s - %s) / %d" % (step, a, b, n)
    if f.bits != min(leading_bits(w["csx"]), leading_bits(w["csy"])):
        return "precision bits %d" % f.bits
    zoom = float(mpmath.log(mpmath.mpf("4.201") / height(f), 2))
    if abs(zoom - f.zoom) > 1e-9 * max(1, abs(zoom)):
        return "zoom count %r, expected %r" % (f.zoom, zoom)
    rotation = float(-mpmath.atan2(mpmath.mpf(w["csy"]), mpmath.mpf(w["csx"])))
    if abs(rotation - f.rotation) > 1e-9:
        return "rotation %r, expected %r" % (f.rotation, rotation)
    # The symmetry lines, found on the frame as it was before snapping.
    row = column = -1
    eligible = (f.height >= 10 and f.width >= 10 and
                nearly_equal(w["uly"] + w["snapy"], w["ury"] + w["snapy"]) and
                w["ulx"] + w["snapx"] < w["urx"] + w["snapx"])
    if eligible and w["uly"] + w["snapy"] > 0 and w["bry"] + w["snapy"] < 0:
        row = expected_line(w["uly"] + w["snapy"], w["rsy"], f.height)
    if eligible and w["ulx"] + w["snapx"] < 0 and w["urx"] + w["snapx"] > 0:
        column = expected_line(w["ulx"] + w["snapx"], w["csx"], f.width)
    if (row, column) != (f.row, f.column):
        return "symmetry row and column %d %d, expected %d %d" % (f.row, f.column, row, column)
    if row >= 0 and w["uly"] + row * w["rsy"] != 0:
        return "the symmetry row does not lie on the axis"
    if column >= 0 and w["ulx"] + column * w["csx"] != 0:
        return "the symmetry column does not lie on the axis"
    if row < 0 and w["snapy"] or column < 0 and w["snapx"]:
        return "a snap offset without a symmetry line"
    return "ok"


def check_pixels(f, a, b, x, y, n, xn, yn):
    w = f.w
    ex = 0 if a == f.column else w["ulx"] + a * w["csx"] + b * w["rsx"]
    ey = 0 if b == f.row else w["uly"] + a * w["csy"] + b * w["rsy"]
    if (x, y) != (ex, ey):
        return "cell %d %d is not UL + a columnStep + b rowStep" % (a, b)
    # The top n words: the same sums on truncated words, modulo 2^(64n).
    drop = 64 * (WORDS - n)
    top = lambda name: w[name] >> drop
    rotated = f.rotation != 0
    exn = 0 if a == f.column else top("ulx") + a * top("csx") + (b * top("csy") if rotated else 0)
    eyn = 0 if b == f.row else top("uly") + (a * top("csy") if rotated else 0) + b * top("rsy")
    modulus = 1 << (64 * n)
    wrap = lambda v: (v + modulus // 2) % modulus - modulus // 2
    if (xn, yn) != (wrap(exn), wrap(eyn)):
        return "cell %d %d at %d words" % (a, b, n)
    # Within the truncation of each term; x also within b times the amount
    # by which the row step's x part differs from the column step's y part,
    # which stands in for it (the frame's pixels are square within that).
    slack = abs(a) + abs(b) + 2
    slack_x = slack + (abs(b) * ((abs(w["csy"] - w["rsx"]) >> drop) + 1) if rotated else 0)
    if abs(xn - (ex >> drop)) > slack_x or abs(yn - (ey >> drop)) > slack:
        return "cell %d %d at %d words strays from the full coordinates" % (a, b, n)
    return "ok"


def check_zoom(before, after, a, b, c, d, factor):
    wb, wa = before.w, after.w
    px = 0 if a == before.column else wb["ulx"] + a * wb["csx"] + b * wb["rsx"]
    py = 0 if b == before.row else wb["uly"] + a * wb["csy"] + b * wb["rsy"]
    qx = wa["ulx"] + wa["snapx"] + c * wa["csx"] + d * wa["rsx"]
    qy = wa["uly"] + wa["snapy"] + c * wa["csy"] + d * wa["rsy"]
    if (px, py) != (qx, qy):
        return "the point under the cell moved"
    if abs(after.zoom - before.zoom - math.log2(factor)) > 1e-6:
        return "zoom count changed by %r" % (after.zoom - before.zoom)
    return check_frame(after)


def check_zoom_count(before, after, power):
    (bx, by), (ax, ay) = centre(before), centre(after)
    size = height(before)
    if max(abs(mp(ax - bx)), abs(mp(ay - by))) > size * mpmath.mpf(2) ** -40:
        return "the centre moved"
    if abs(after.zoom - before.zoom - power) > 1e-6:
        return "zoom count changed by %r" % (after.zoom - before.zoom)
    return check_frame(after)


def check_levelled(before, after):
    w = after.w
    if w["ury"] != w["uly"] or w["brx"] != w["urx"] or w["csy"] != 0 or w["rsx"] != 0:
        return "not upright"
    (bx, by), (ax, ay) = centre(before), centre(after)
    size = height(before)
    if max(abs(mp(ax - bx)), abs(mp(ay - by))) > size * mpmath.mpf(2) ** -18:
        return "the centre moved"
    if abs(height(after) / size - 1) > mpmath.mpf(2) ** -18:
        return "the height changed"
    return check_frame(after)


def answer(line):
    parts = line.split()
    op, rest = parts[0], parts[1:]
    first = Frame(rest[:FRAME_FIELDS])
    rest = rest[FRAME_FIELDS:]
    if op == "frame":
        return check_frame(first)
    if op == "pixels":
        a, b = int(rest[0]), int(rest[1])
        x, y = int(rest[2], 16), int(rest[3], 16)
        n, xn, yn = int(rest[4]), int(rest[5], 16), int(rest[6], 16)
        return check_pixels(first, a, b, x, y, n, xn, yn)
    second = Frame(rest[:FRAME_FIELDS])
    rest = rest[FRAME_FIELDS:]
    if op == "zoom":
        return check_zoom(first, second, *(int(v) for v in rest[:4]), float(rest[4]))
    if op == "zoomcount":
        return check_zoom_count(first, second, float(rest[0]))
    if op == "levelled":
        return check_levelled(first, second)
    raise ValueError("unknown request " + op)


def main():
    for line in sys.stdin:
        if line.strip():
            sys.stdout.write(answer(line) + "\n")


if __name__ == "__main__":
    main()
