#!/usr/bin/python3
"""Checks of the coordinate grid in exact rational arithmetic, written from
the grid's rules alone: the spacing is the largest 1, 2 or 5 x 10^k (at most
500000) not above the distance D that 110 view pixels span, the lines stand
at the multiples of the spacing inside the picture, each where the nearest
grid cell to its value lies, and each label is the value's decimal text with
as many fraction digits as the spacing has, or up to two more (zeros, when
the precision allows no fewer).

Reads one request per line on stdin and answers each with "ok" or the first
thing that differs.

  spacing COUNT D S
      S is the spacing for the distance D, both COUNT-word numbers given as
      the hexadecimal signed integer of their words (value = N / 2^(64 COUNT - 67));
      S may lie two units of its last place below the exact spacing.
  grid W H FRAME NV (X LABEL FULL){NV} NH (Y LABEL FULL){NH}
      the lines of a view W x H showing the unrotated frame FRAME (as the
      location oracle of tests/engine reads it), vertical then horizontal;
      LABEL "-" is a label left out for want of room.
"""
import sys
from fractions import Fraction

WORDS = 120
UNIT = Fraction(1, 1 << (64 * WORDS - 67))
NAMES = ("ulx", "uly", "urx", "ury", "brx", "bry", "jx", "jy", "csx", "csy", "rsx", "rsy",
         "snapx", "snapy")
FRAME_FIELDS = 7 + len(NAMES)
CANDIDATES = (1, 2, 5)


def spacing_for(d_squared):
    """The largest s x 10^k with s in 1, 2, 5 whose square is at most d_squared."""
    if d_squared >= Fraction(500000) ** 2:
        return Fraction(500000)
    # Start a little above the answer (from the bit lengths) and come down
    # one decade at a time.
    bits = d_squared.numerator.bit_length() - d_squared.denominator.bit_length()
    k = (bits + 2) * 30103 // 200000 + 2
    while True:
        for s in reversed(CANDIDATES):
            value = Fraction(s) * Fraction(10) ** k
            if value * value <= d_squared:
                return value
        k -= 1


def decimals_of(spacing):
    """k with spacing = s x 10^-k."""
    k = 0
    while spacing.denominator != 1:
        spacing *= 10
        k += 1
    return k


def text_of(value, digits):
    """Sign, integer part, "." and the digits rounded half up."""
    sign = "-" if value < 0 else "+"
    scaled = abs(value) * 10 ** digits
    n = (scaled.numerator * 2 + scaled.denominator) // (2 * scaled.denominator)
    whole, fraction = divmod(n, 10 ** digits)
    return sign + str(whole) + "." + (str(fraction).rjust(digits, "0") if digits else "")


def short_of(full):
    return full[:5] + "..." + full[-3:] if len(full) > 10 else full


def ceil_multiple(value, step):
    n = -((-value) // step)
    return n * step


def check_spacing(fields):
    count = int(fields[0])
    unit = Fraction(1, 1 << (64 * count - 67))
    d = Fraction(int(fields[1], 16)) * unit
    s = Fraction(int(fields[2], 16)) * unit
    if d <= 0:
        return "ok" if s == 0 else "spacing of 0 is %s" % s
    exact = spacing_for(d * d)
    if not (exact - 2 * unit <= s <= exact):
        return "spacing %s, expected %s" % (float(s), float(exact))
    return "ok"


class Frame:
    def __init__(self, fields):
        self.width, self.height, self.row, self.column = (int(v) for v in fields[:4])
        self.w = {name: Fraction(int(v, 16)) * UNIT
                  for name, v in zip(NAMES, fields[7:FRAME_FIELDS])}

    def point(self, a, b):
        w = self.w
        x = 0 if a == self.column else w["ulx"] + w["csx"] * a + w["rsx"] * b
        y = 0 if b == self.row else w["uly"] + w["csy"] * a + w["rsy"] * b
        return Fraction(x), Fraction(y)

    def column_of(self, x):
        return int((x - self.w["ulx"]) / self.w["csx"] + Fraction(1, 2))

    def row_of(self, y):
        return int((self.w["uly"] - y) / -self.w["rsy"] + Fraction(1, 2))


def c_int(x):
    """C's conversion to int: truncation toward zero."""
    return int(x)


def check_grid(fields):
    view_w, view_h = int(fields[0]), int(fields[1])
    frame = Frame(fields[2:2 + FRAME_FIELDS])
    rest = fields[2 + FRAME_FIELDS:]
    nv = int(rest[0])
    vertical = [(int(rest[1 + 3 * i]), rest[2 + 3 * i], rest[3 + 3 * i]) for i in range(nv)]
    rest = rest[1 + 3 * nv:]
    nh = int(rest[0])
    horizontal = [(int(rest[1 + 3 * i]), rest[2 + 3 * i], rest[3 + 3 * i]) for i in range(nh)]

    gw, gh = frame.width, frame.height
    x0, y0 = frame.point(0, 0)
    x1, y1 = frame.point(gw, gh)
    x2, y2 = frame.point(c_int(gw / view_w * 110), c_int(gh / view_h * -110))
    spacing = spacing_for((x2 - x0) ** 2 + (y2 - y0) ** 2)
    digits = decimals_of(spacing)

    # The labels' digits, from the first label, within what the spacing allows.
    first = (vertical or horizontal or [(0, "", "+0.")])[0][2]
    shown = len(first) - first.index(".") - 1 if "." in first else -1
    if not digits <= shown <= digits + 2:
        return "labels with %d fraction digits for a spacing of %s" % (shown, spacing)

    expected_v = []
    v = ceil_multiple(x0, spacing)
    while v < x1:
        full = text_of(v, shown)
        expected_v.append((view_w * frame.column_of(v) // gw, short_of(full), full))
        v += spacing
    expected_h = []
    v = ceil_multiple(y1, spacing)
    while v < y0:
        full = text_of(v, shown)
        expected_h.append((view_h * frame.row_of(v) // gh, short_of(full), full))
        v += spacing

    for name, got, expected in (("vertical", vertical, expected_v),
                                ("horizontal", horizontal, expected_h)):
        if len(got) != len(expected):
            return "%d %s lines, expected %d (spacing %s)" % (len(got), name, len(expected),
                                                               float(spacing))
        for k, (g, e) in enumerate(zip(got, expected)):
            if g[1] == "-":
                g = (g[0], e[1], g[2])
            if g != e:
                return "%s line %d is %s, expected %s" % (name, k, g, e)
    return "ok"


def main():
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        try:
            if fields[0] == "spacing":
                print(check_spacing(fields[1:]))
            elif fields[0] == "grid":
                print(check_grid(fields[1:]))
            else:
                print("unknown request " + fields[0])
        except (ValueError, IndexError, ZeroDivisionError) as error:
            print("bad request: %s" % error)
        sys.stdout.flush()


main()
