#!/usr/bin/env python3
"""Vectors for the double paths of Zpower, Sundry and Veiled.

A small model of each formula, written step for step in the operation order
the plug-ins promise. Python floats are IEEE doubles and math's functions call
the system's libm, so the model's counts and final points are the plug-ins'
to the last bit. Run it from anywhere; it rewrites formula_float_vectors.txt
beside itself.

Each line: plugin index mode wantFinalZ bailout limit x y seedX seedY
exponentRe exponentIm count finalX finalY, the doubles in hex. mode 0 is
CalcPointFloat (the seed is the pixel), 1 CalcJuliaFloat. The exponent
fields are the settings block of Zpower's formulas 8 and 9 (0 otherwise).
"""
import math
import os

INF = float("inf")
NAN = float("nan")


# libm's answers where Python's math module raises instead.
def c_exp(v):
    try:
        return math.exp(v)
    except OverflowError:
        return INF


def c_log(v):
    if v == 0.0:
        return -INF
    if v < 0.0:
        return NAN
    return math.log(v)


def c_sin(v):
    return NAN if math.isinf(v) else math.sin(v)


def c_cos(v):
    return NAN if math.isinf(v) else math.cos(v)


# ---------------------------------------------------------------- Zpower

def cpi(z, n):
    x, y = z
    if n == 2:
        return (x * x - y * y, (x * y) * 2)
    if n == 3:
        return (x * (x * x) - (x * 3) * (y * y), ((x * x) * 3) * y - y * (y * y))
    s = x * x - y * y
    t = (x * y) + (x * y)
    return (s * s - t * t, (s * t) * 2)


def cmul(w, v):
    return (w[0] * v[0] - w[1] * v[1], w[0] * v[1] + w[1] * v[0])


def cplus(c, w):
    return (c[0] + w[0], c[1] + w[1])


def power_step(p, z, c):
    x, y = z
    if p == 2:
        return cplus(c, cpi(z, 2))
    if p == 3:
        return (c[0] + ((x * x) * x - (x * 3) * (y * y)), c[1] + (((x * x) * 3) * y - (y * y) * y))
    if p == 4:
        return cplus(c, cpi(z, 4))
    if p == 5:
        return cplus(c, cmul(cpi(z, 4), z))
    if p == 6:
        return cplus(c, cpi(cpi(z, 2), 3))
    if p == 7:
        return cplus(c, cmul(cpi(cpi(z, 2), 3), z))
    if p == 8:
        return cplus(c, cpi(cpi(z, 4), 2))
    if p == 9:
        return cplus(c, cpi(cpi(z, 3), 3))
    s = cpi(z, 2)
    return cplus(c, cmul(cpi(s, 4), s))


def real_step(n, z, c):
    x, y = z
    r = math.sqrt(x * x + y * y)
    phi = math.atan2(y, x) * n
    if r != 0.0:
        m = c_exp(c_log(r) * n)
    else:
        m = 1e300 if n < 0 else 0.0
    return cplus(c, (c_cos(phi) * m, c_sin(phi) * m))


def complex_step(a, b, z, c):
    x, y = z
    l = c_log(x * x + y * y) * 0.5
    theta = 0.0 if l == 0.0 else math.atan2(y, x)
    phi = a * theta + b * l
    m = c_exp(a * l - b * theta)
    return (c_cos(phi) * m + c[0], c[1] + c_sin(phi) * m)


def inside(z, bailout):
    return bailout >= z[0] * z[0] + z[1] * z[1]


def exact_loop(step, z, bailout, limit):
    saved = z
    window, k, t, i = 1, 0, 3, 0
    while i < limit:
        if not inside(z, bailout):
            break
        t -= 1
        z = step(z)
        if t == 0:
            if z[0] == saved[0] and z[1] == saved[1]:
                while i + (k + 1) < limit:
                    i += k + 1
                window = 2147483647
            k += 1
            t = 3
            if k == window:
                saved = z
                k = 0
                window *= 2
        i += 1
    return i, z


def fast_loop(step, z, bailout, limit):
    if z[0] * z[0] + z[1] * z[1] > bailout:
        return 0
    n, window = 0, 8
    left = False
    while n + 8 < limit and not left:
        saved = z
        j = 0
        while n + j + 8 < limit and j + 8 <= window:
            backup = z
            for _ in range(8):
                z = step(z)
            if math.isnan(z[0]) or math.isnan(z[1]) or z[0] * z[0] + z[1] * z[1] > bailout:
                z = backup
                left = True
                break
            if z[0] == saved[0] and z[1] == saved[1]:
                return limit
            j += 8
        n += j
        window *= 2
    while n < limit:
        if not inside(z, bailout):
            break
        z = step(z)
        n += 1
    return n


def shortcut(index, x, y):
    ax, ay = abs(x), abs(y)
    sq = lambda v: v * v
    if index == 0:
        return (x * x + sq((ay - 0.32) * 1.1954022988505748) < 0.27040000000000003
                or x * x + sq((ay - 0.938) * 1.3541666666666667) < 0.038025)
    if index == 1:
        return (x * x + sq(y * 0.9354838709677419) < 0.189225
                or sq(x - 0.165) + sq(ay - 0.306) < 0.16000000000000003
                or sq(x + 0.4) + sq(ay * 0.8177777777777777) < 0.135424)
    if index == 2:
        return x * x + y * y < 0.25 or sq(ax - 0.3) + sq(ay - 0.3) < 0.1369
    r2 = {3: 0.30250000000000005, 4: 0.30250000000000005, 5: 0.36, 6: 0.390625,
          7: 0.42250000000000004}
    return x * x + y * y < r2[index]


def zpower(index, mode, want, bailout, limit, x, y, sx, sy, re, im):
    if mode == 0 and want == 0 and bailout >= 4.0 and index <= 7 and shortcut(index, x, y):
        return limit, x, y
    p = index + 3
    if index >= 8:
        p = 0
        if im == 0.0 and -2147483649.0 < re < 2147483648.0 and re == float(int(re)) \
                and 2 <= int(re) <= 10:
            p = int(re)
    z, c = (x, y), (sx, sy)
    if p:
        step = lambda w: power_step(p, w, c)
    elif im == 0.0:
        step = lambda w: real_step(re, w, c)
    else:
        count, z = exact_loop(lambda w: complex_step(re, im, w, c), z, bailout, limit)
        return count, z[0], z[1]
    if want:
        count, z = exact_loop(step, z, bailout, limit)
        return count, z[0], z[1]
    return fast_loop(step, z, bailout, limit), x, y


# ---------------------------------------------------------------- Sundry

def sundry_step(index, z, c):
    x, y = z
    cx, cy = c
    if index == 2:
        t = (x * x - y * y) - 1
        u = (y * x) * 2
        if x > 0:
            return (t, u)
        return (t + x * cx, cy * x + u)
    test = x >= 0 if index == 0 else (y * cx + cy * x) >= 0
    if test:
        return ((x * cx - cx) - y * cy, (y * cx - cy) + cy * x)
    return ((cx + x * cx) - y * cy, (cy + y * cx) + cy * x)


def sundry(index, mode, want, bailout, limit, x, y, sx, sy, re, im):
    z, c = (x, y), (sx, sy)
    n = 0
    while n < limit and z[0] * z[0] + z[1] * z[1] < bailout:
        z = sundry_step(index, z, c)
        n += 1
    return n, z[0], z[1]


# ---------------------------------------------------------------- Veiled

def veiled(index, mode, want, bailout, limit, x, y, sx, sy, re, im):
    r = limit
    while r > 0 and y * y + x * x < bailout:
        s = (x * 2) * y
        h = c_sin(s)
        nx = (x * x - y * y) + sx
        y = (1 - h) * s + sy
        x = nx
        r -= 1
    return (limit - r if limit > 0 else 0), x, y


# ---------------------------------------------------------------- cases

LIMITS = [0, 1, 8, 9, 17, 1000]


def grid(x0, x1, y0, y1, nx, ny):
    for i in range(nx):
        for j in range(ny):
            yield (x0 + (x1 - x0) * i / (nx - 1), y0 + (y1 - y0) * j / (ny - 1))


def cases():
    pixels = list(grid(-1.6, 1.1, -1.3, 1.3, 4, 4)) + [
        (0.0, 0.0), (-1.0, 0.0), (0.0, 1.0), (0.3, 0.3), (0.0, 0.32), (0.165, 0.306),
        (2.5, 0.0), (-0.7, 0.2), (0.6, -0.8)]
    seeds = [(-0.75, 0.1), (0.3, 0.55), (-1.0, 0.0)]
    exponents = [(2.5, 0.0), (2.5, 0.5), (2.0, 0.0), (3.0, 0.0), (0.5, 0.0), (-1.5, 0.0),
                 (11.0, 0.0)]
    zp = []
    for index in range(8):
        zp.append((index, 0.0, 0.0))
    for index in (8, 9):
        for re, im in exponents:
            zp.append((index, re, im))
    for index, re, im in zp:
        slow = index >= 8 and not (im == 0.0 and re in (2.0, 3.0))
        for want in (0, 1):
            for limit in LIMITS if not slow else [0, 1, 8, 9, 17, 200]:
                # The short limits only need a few points each.
                full = limit >= 9
                bailouts = (4.0, 3.9) if limit >= 200 else (4.0,)
                for bailout in bailouts:
                    for x, y in pixels if full else pixels[::6]:
                        yield ("Zpower", index, 0, want, bailout, limit, x, y, x, y, re, im)
                    for sx, sy in seeds[: 2 if full else 1]:
                        for x, y in pixels[::5]:
                            yield ("Zpower", index, 1, want, bailout, limit, x, y, sx, sy, re, im)
    for index in range(3):
        for limit in LIMITS:
            for bailout in (4.0, 16.0) if limit >= 17 else (4.0,):
                for x, y in pixels + [(0.0, 0.7), (-0.5, 0.25), (NAN, 0.5)]:
                    yield ("Sundry", index, 0, 0, bailout, limit, x, y, x, y, 0.0, 0.0)
                for sx, sy in [(0.6, 1.1), (-0.4, 0.9), (1.0, 0.0)]:
                    for x, y in pixels[::2]:
                        yield ("Sundry", index, 1, 0, bailout, limit, x, y, sx, sy, 0.0, 0.0)
    for limit in LIMITS:
        for bailout in (4.0, 16.0) if limit >= 17 else (4.0,):
            for x, y in pixels + [(-1.9, 0.0), (0.24, 0.0), (0.0, 0.9)]:
                yield ("Veiled", 0, 0, 0, bailout, limit, x, y, x, y, 0.0, 0.0)
            for sx, sy in seeds:
                for x, y in pixels[::2]:
                    yield ("Veiled", 0, 1, 0, bailout, limit, x, y, sx, sy, 0.0, 0.0)


MODELS = {"Zpower": zpower, "Sundry": sundry, "Veiled": veiled}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "formula_float_vectors.txt")
    with open(out, "w") as f:
        f.write("# generated by formula_float_vectors.py; do not edit\n")
        for case in cases():
            plugin, index, mode, want, bailout, limit, x, y, sx, sy, re, im = case
            count, fx, fy = MODELS[plugin](index, mode, want, bailout, limit, x, y, sx, sy, re, im)
            fields = [plugin, str(index), str(mode), str(want), bailout.hex(), str(limit)]
            fields += [v.hex() for v in (x, y, sx, sy, re, im)]
            fields += [str(count), fx.hex(), fy.hex()]
            f.write(" ".join(fields) + "\n")


if __name__ == "__main__":
    main()
