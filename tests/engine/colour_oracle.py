#!/usr/bin/env python3
"""Colour mapping of iteration counts, written from the formulas alone.

Each input line: "index|colour offset acceleration speed interpolate
maximum limit n"; each output line the palette index or the colour word
(blue in the low byte). The palette of the colour requests is the one
TestPalette() builds on the C++ side: entry i = (i*37+11) & 255 blue,
(i*91+7) & 255 green, (i*53+3) & 255 red.
"""
import math
import sys


def palette():
    return [((i * 37 + 11) & 255) | (((i * 91 + 7) & 255) << 8) | (((i * 53 + 3) & 255) << 16)
            for i in range(256)]


def scaled(offset, acceleration, speed, maximum, n):
    inverse_speed = 1.0 / speed
    if acceleration == 1.0:
        return n * inverse_speed
    a = math.pow((acceleration - 1.0) / 9.0, 3.0)
    b = math.pow(maximum + 1.0, 0.4)
    k = a * 27.0 / (b * 10.0)
    return math.log(n * k + 1.0) * inverse_speed * (1.0 / k)


def index(offset, acceleration, speed, maximum, limit, n):
    if n < 0 or n >= limit:
        return 238
    return (int(scaled(offset, acceleration, speed, maximum, n) + 0.5) + offset) % 228 + 10


def colour(offset, acceleration, speed, interpolate, maximum, limit, n, pal):
    if n < 0 or n >= limit:
        return pal[238]
    s = scaled(offset, acceleration, speed, maximum, n)
    whole = math.trunc(s)
    f = s - whole if interpolate else 0.0
    i = (whole + offset) % 228
    c0, c1 = pal[i + 10], pal[(i + 1) % 228 + 10]
    out = 0
    for shift in (0, 8, 16, 24):
        b0, b1 = (c0 >> shift) & 255, (c1 >> shift) & 255
        out |= int((b1 - b0) * f + b0 + 0.5) << shift
    return out


def main():
    pal = palette()
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        kind = parts[0]
        offset, acceleration, speed = int(parts[1]), float(parts[2]), float(parts[3])
        interpolate, maximum, limit, n = (int(p) for p in parts[4:8])
        if kind == "index":
            print(index(offset, acceleration, speed, maximum, limit, n))
        else:
            print(colour(offset, acceleration, speed, interpolate, maximum, limit, n, pal))


main()
