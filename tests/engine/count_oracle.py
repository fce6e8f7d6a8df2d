#!/usr/bin/python3
"""Escape counts of the classic set z -> z^2 + c from z = c, in mpmath, written
from the iteration rule alone.

Reads one request per line on stdin and answers each with the count, or
"skip" when rounding could have decided it: the counts at the two precisions
differ, or some |z|^2 of the orbit lies within 1e-6 of the bailout.

  double X Y LIMIT BITS      c = X + iY, X and Y as Python float.hex texts
  fixed G X Y LIMIT BITS     c from two G-word numbers, each the hexadecimal
                             signed integer N of value N / 2^(64G - 67)

BITS is the precision the engine works at; the orbit runs at BITS + 128 and
again at BITS + 256 bits. The bailout is 4 (|z|^2 < 4 continues).
"""
import sys

import mpmath

MARGIN = mpmath.mpf("1e-6")


def count(cx, cy, limit, prec):
    with mpmath.workprec(prec):
        cx, cy = mpmath.mpf(cx), mpmath.mpf(cy)
        x, y = cx, cy
        k = 0
        closest = mpmath.inf
        while True:
            r = x * x + y * y
            closest = min(closest, abs(r - 4))
            if k >= limit or not r < 4:
                return k, closest
            x, y = x * x - y * y + cx, 2 * x * y + cy
            k += 1


def answer(line):
    parts = line.split()
    if parts[0] == "double":
        cx, cy = mpmath.mpf(float.fromhex(parts[1])), mpmath.mpf(float.fromhex(parts[2]))
        limit, bits = int(parts[3]), int(parts[4])
    else:
        g = int(parts[1])
        scale = 64 * g - 67
        prec = 64 * g + 8
        with mpmath.workprec(prec):
            cx = mpmath.ldexp(mpmath.mpf(int(parts[2], 16)), -scale)
            cy = mpmath.ldexp(mpmath.mpf(int(parts[3], 16)), -scale)
        limit, bits = int(parts[4]), int(parts[5])
    bits = max(bits, 53)
    first, closest = count(cx, cy, limit, bits + 128)
    second, _ = count(cx, cy, limit, bits + 256)
    if first != second or closest < MARGIN:
        return "skip"
    return str(first)


if __name__ == "__main__":
    for request in sys.stdin:
        if request.strip():
            print(answer(request), flush=True)
