#!/usr/bin/env python3
"""Escape counts for the fixed-point paths of Zpower, Sundry and Veiled.

Each formula is iterated with mpmath (an independent arbitrary-precision
computation, not a model of the plug-ins' word arithmetic) on deep views,
pixels about 2^-100, 2^-400 and 2^-1900 apart. A count is kept only where it is
certain: the same at 48 bits below the plug-in's fraction bits and at twice
them, with every tested |z|^2 well clear of the bailout. Errors far larger
than the plug-in's truncations then cannot change it.

Most views are Julia requests whose orbit runs along a repelling set, so that
the pixel's lowest bits decide the count after hundreds or thousands of
steps. Rewrites formula_fixed_vectors.txt beside itself.

Each line: plugin index mode bits limit re im X Y CX CY E count, the pixel
(X, Y) / 2^E and the seed (CX, CY) / 2^E as integers.
"""
import os
import random

import mpmath
from mpmath import mpf, mpc

BAILOUT = 4


def word_count(plugin, index, bits):
    if plugin == "Zpower":
        k = 105 if index >= 8 else 118
        return min(max((max(bits - k, 0) + 59) // 60 + 3, 4), 120)
    return min((max(bits - 88, 0) + 59) // 60 + 4, 120)


def zpower_step(index, re, im, z, c):
    p = index + 3
    if index >= 8:
        p = int(re) if im == 0 and re == int(re) and 2 <= re <= 10 else 0
    if p:
        return z ** p + c
    if z == 0:
        return c
    r = abs(z)
    theta = mpmath.atan2(z.imag, z.real)
    if im == 0:
        m = mpmath.exp(mpmath.log(r) * re)
        return mpc(mpmath.cos(theta * re) * m, mpmath.sin(theta * re) * m) + c
    l = mpmath.log(r)
    return mpmath.exp(mpc(re, im) * mpc(l, theta)) + c


def sundry_step(index, z, c):
    x, y = z.real, z.imag
    if index == 2:
        w = mpc(x * x - y * y - 1, 2 * x * y)
        if x <= 0:
            w += x * c
        return w
    plus = x < 0 if index == 0 else (y * c.real + x * c.imag) < 0
    return (z + 1) * c if plus else (z - 1) * c


def veiled_step(z, c):
    x, y = z.real, z.imag
    s = 2 * x * y
    return mpc(x * x - y * y + c.real, (1 - mpmath.sin(s)) * s + c.imag)


def orbit(plugin, index, re, im, z, c, limit, prec):
    """The count and the least relative distance of a tested |z|^2 from B."""
    with mpmath.workprec(prec):
        z, c = mpc(z), mpc(c)
        clearance = mpf(1)
        for k in range(limit):
            s = z.real ** 2 + z.imag ** 2
            clearance = min(clearance, abs(s - BAILOUT) / BAILOUT)
            escaped = s > BAILOUT if plugin == "Zpower" else s >= BAILOUT
            if escaped:
                return k, clearance
            if plugin == "Zpower":
                z = zpower_step(index, re, im, z, c)
            elif plugin == "Sundry":
                z = sundry_step(index, z, c)
            else:
                z = veiled_step(z, c)
        return limit, clearance


def certain_count(plugin, index, re, im, z, c, limit, bits):
    fraction_bits = 64 * word_count(plugin, index, bits) - 67
    low, clear_low = orbit(plugin, index, re, im, z, c, limit, fraction_bits - 48)
    high, clear_high = orbit(plugin, index, re, im, z, c, limit, 2 * fraction_bits)
    if low != high or min(clear_low, clear_high) < mpf(2) ** -24:
        return None
    return high


def dyadic(text, e):
    with mpmath.workprec(e + 64):
        value = (1 + mpmath.sqrt(5)) / 2 if text == "phi" else mpf(text)
        return int(mpmath.nint(value * mpf(2) ** e))


# (plugin, index, re, im, mode, start, seed, axis, limit per depth): Julia
# views on a repelling set (the unit circle of z^p, the segment [-2, 2] of
# z^2 - 2), with the pixel moved by k 2^-(depth + 4) across it along the real
# (axis 0; 2 and 3: only down or up) or imaginary (axis 1) axis; and point
# views, moved along both.
VIEWS = [
    ("Zpower", 0, 0, 0, 1, ("0.6", "0.8"), ("0", "0"), 0, {100: 200, 400: 600, 1900: 1400}),
    ("Zpower", 5, 0, 0, 1, ("0.28", "0.96"), ("0", "0"), 0, {100: 200, 400: 300, 1900: 700}),
    ("Zpower", 7, 0, 0, 1, ("-0.6", "0.8"), ("0", "0"), 0, {100: 200, 400: 300, 1900: 700}),
    ("Zpower", 1, 0, 0, 1, ("0.8", "-0.6"), ("0", "0"), 0, {100: 200, 400: 400}),
    ("Zpower", 2, 0, 0, 1, ("0.6", "0.8"), ("0", "0"), 0, {100: 200, 400: 400}),
    ("Zpower", 3, 0, 0, 1, ("-0.8", "-0.6"), ("0", "0"), 0, {100: 200, 400: 400}),
    ("Zpower", 4, 0, 0, 1, ("0.28", "-0.96"), ("0", "0"), 0, {100: 200, 400: 400}),
    ("Zpower", 6, 0, 0, 1, ("-0.28", "0.96"), ("0", "0"), 0, {100: 200, 400: 400}),
    ("Zpower", 8, 2.0, 0, 1, ("0.3", "0"), ("-2", "0"), 1, {100: 300, 400: 700, 1900: 2400}),
    ("Zpower", 8, 2.5, 0, 1, ("0.6", "0.8"), ("0", "0"), 0, {100: 200, 400: 450}),
    ("Zpower", 9, 2.5, 0.5, 1, ("0.6", "0.8"), ("0.01", "0"), 0, {100: 120, 400: 120}),
    # With c = 2 Barnsley1 doubles y and runs x through a doubling map of
    # [-2, 2]; Barnsley3 with c = 0 is z^2 - 1, repelling at the golden ratio.
    ("Sundry", 0, 0, 0, 1, ("0.3", "0"), ("2", "0"), 1, {100: 300, 400: 700, 1900: 2400}),
    ("Sundry", 2, 0, 0, 1, ("phi", "0"), ("0", "0"), 3, {100: 300, 400: 700, 1900: 2400}),
    ("Veiled", 0, 0, 0, 1, ("0.3", "0"), ("-2", "0"), 1, {100: 300, 400: 700, 1900: 2400}),
    ("Zpower", 1, 0, 0, 0, ("0.3", "0.55"), None, 0, {100: 500}),
    ("Sundry", 0, 0, 0, 0, ("0.6", "1.1"), None, 0, {100: 500}),
    ("Sundry", 1, 0, 0, 0, ("0.4", "0.9"), None, 0, {100: 500, 400: 500}),
    ("Veiled", 0, 0, 0, 0, ("-0.7", "0.35"), None, 0, {100: 500}),
]


def main():
    rng = random.Random(20261217)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "formula_fixed_vectors.txt")
    lines = ["# generated by formula_fixed_vectors.py; do not edit"]
    for plugin, index, re, im, mode, start, seed, axis, limits in VIEWS:
        for depth, limit in limits.items():
            e = depth + 24
            bits = depth + 20
            kept = 0
            for attempt in range(12):
                if kept == (4 if depth < 1900 else 2):
                    break
                k = rng.randrange(-(1 << 20), 1 << 20)
                if axis >= 2:
                    k = abs(k) if axis == 3 else -abs(k)
                j = rng.randrange(-(1 << 20), 1 << 20) if mode == 0 else 0
                X = dyadic(start[0], e) + (k if axis != 1 else j) * (1 << 24)
                Y = dyadic(start[1], e) + (k if axis == 1 else j) * (1 << 24)
                CX, CY = (X, Y) if seed is None else (dyadic(seed[0], e), dyadic(seed[1], e))
                with mpmath.workprec(4 * e + 64):
                    two = mpf(2) ** -e
                    z = mpc(X * two, Y * two)
                    c = mpc(CX * two, CY * two)
                count = certain_count(plugin, index, re, im, z, c, limit, bits)
                if count is None:
                    continue
                kept += 1
                lines.append(" ".join(str(v) for v in (
                    plugin, index, mode, bits, limit, repr(float(re)), repr(float(im)),
                    X, Y, CX, CY, e, count)))
            print(plugin, index, depth, kept, flush=True)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
