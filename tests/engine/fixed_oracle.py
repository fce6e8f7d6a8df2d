#!/usr/bin/python3
"""Reference results for the engine's fixed-point numbers, written from the
number rules alone with Python integers, fractions and mpmath.

Reads one request per line on stdin and answers each with one line on stdout.
A number of count c travels as the hexadecimal signed integer W formed by its
top c words; it stands for W / 2^(64c - 67).

Requests and answers:
  mul C A B        -> W ERR     this * other (the window algorithm)
  sqr C A          -> W ERR     this * this (the square path)
  div C A B        -> W ERR     this / other
  rcp C D          -> W ERR     1 / operand (operand positive)
  sqrt C S         -> W ERR     square root (operand not negative)
  parse C HEXTEXT  -> CODE W    the text's bytes in hex ("-" for the empty text)
  format C A BITS GROUPING -> TEXT
For mul and sqr, ERR is the distance of the model's result from the exact
product in units of the last place, or "outside" when it lies beyond the
truncation bound; for div, rcp and sqrt it is the margin by which the relative
error stays within the operands' significant bits (see margin; at least 0
passes). "sat" marks a saturated result.
"""
import math
import sys
from fractions import Fraction

import mpmath

M64 = (1 << 64) - 1
WORDS = 120
SATURATION = 100000000
DIGITS = "0123456789"


def fraction_bits(count):
    return 64 * count - 67


class Number:
    """A number as the whole 120-word array and a count, so that count
    changes keep or expose the words below the value as the rules say."""

    def __init__(self, count=WORDS, signed=0):
        self.count = count
        self.array = 0
        self.set(signed)

    def shift(self):
        return 64 * (WORDS - self.count)

    def unsigned(self):
        return (self.array >> self.shift()) & ((1 << (64 * self.count)) - 1)

    def signed(self):
        u = self.unsigned()
        return u - (1 << (64 * self.count)) if u >> (64 * self.count - 1) else u

    def set(self, w):
        low = self.array & ((1 << self.shift()) - 1)
        self.array = low | ((w % (1 << (64 * self.count))) << self.shift())
        return self

    def copy_from(self, other):
        self.count = other.count
        return self.set(other.signed())

    def clone(self):
        n = Number(self.count)
        n.array = self.array
        return n

    def word(self, k):  # k-th value word from the bottom
        return (self.unsigned() >> (64 * k)) & M64

    def negative(self):
        return self.signed() < 0

    def magnitude(self):
        """The unsigned words of the two's-complement negation when negative."""
        u = self.unsigned()
        return (-u) % (1 << (64 * self.count)) if self.negative() else u

    def sign(self):
        w = self.signed()
        return (w > 0) - (w < 0)

    def exact(self):
        return Fraction(self.signed(), 1 << fraction_bits(self.count))


def set_saturated(n, negative):
    n.set(-(SATURATION << fraction_bits(n.count)) if negative else SATURATION << fraction_bits(n.count))


def to_double(n):
    m = n.magnitude()
    words = [(m >> (64 * k)) & M64 for k in range(n.count)]
    for top in range(n.count - 1, -1, -1):
        if words[top]:
            below = n.count - 1 - top
            total = 0.0
            for i, k in enumerate(range(top, max(top - 3, -1), -1)):
                total += math.ldexp(float(words[k]), 3 - 64 * (below + i))
            return -total if n.negative() else total
    return 0.0


def from_double(n, x):
    a = abs(x)
    if a >= SATURATION:
        a = float(SATURATION - 1)
    whole = int(a)
    bits = fraction_bits(n.count)
    w = (whole << bits) + math.floor((Fraction(a) - whole) * (1 << bits))
    n.set(-w if x < 0 else w)
    return n


def leading_bits(n):
    w = n.signed()
    width = 64 * n.count
    # Bits equal to the sign bit, counted from the top, the sign bit included.
    same = width - (w if w >= 0 else ~w).bit_length()
    return same - 67


def shift_left(n, bits):
    if bits < 0:
        return shift_right(n, -bits)
    return n.set(n.unsigned() << bits)


def shift_right(n, bits):
    if bits < 0:
        return shift_left(n, -bits)
    w = n.signed() >> (8 * (bits // 8))  # whole bytes toward minus infinity
    n.set(w)
    return divide_int(n, 1 << (bits % 8))


def divide_int(n, d):
    negative = n.negative()
    q = n.magnitude() // abs(d)
    return n.set(-q if negative != (d < 0) else q)


def column_rule(a, b, n):
    """The kernels' truncated high half of a*b for n-word unsigned a and b."""
    full = a * b
    low = 0
    for i in range(n):
        low += ((a >> (64 * i)) & M64) * (b & ((1 << (64 * (n - i))) - 1)) << (64 * i)
    high_halves = sum((((a >> (64 * i)) & M64) * ((b >> (64 * (n - 1 - i))) & M64)) >> 64
                      for i in range(n))
    return ((full - low) >> (64 * n)) + high_halves


def leading_zero_units(u, count):
    return 4 * count if u == 0 else (64 * count - u.bit_length()) // 16


def window(u, unit, n):
    """n words of u whose lowest 16-bit unit is `unit`; units below 0 are zero."""
    part = u >> (16 * unit) if unit >= 0 else u << (-16 * unit)
    return part & ((1 << (64 * n)) - 1)


def place(k, unit, count):
    part = k << (16 * unit) if unit >= 0 else k >> (-16 * unit)
    return part % (1 << (64 * count))


def is_sign_extension(n):
    top, below = n.word(n.count - 1), n.word(n.count - 2)
    return top == (M64 if below >> 63 else 0)


def multiply(n, other):
    """n *= other. Returns how far the result may lie below the exact product
    in units of the last place and how: "floor" (below it) or "trunc" (nearer
    zero); None when the result saturated."""
    c = n.count
    if c <= 4 and is_sign_extension(n) and is_sign_extension(other):
        # The three words below the top word of each, whatever other's count.
        a3, b3 = (n.array >> (64 * 116)) % (1 << 192), (other.array >> (64 * 116)) % (1 << 192)
        s = column_rule(a3, b3, 3)
        if b3 >> 191:
            s -= a3
        if a3 >> 191:
            s -= b3
        s %= 1 << 192
        s = s - (1 << 192) if s >> 191 else s
        n.set(8 * s)
        return 40, "floor"
    shift = 64 * (other.count - c)
    b_aligned = Number(c, other.signed() >> shift if shift >= 0 else other.signed() << -shift)
    negative = n.negative() != b_aligned.negative()
    a, b = n.magnitude(), b_aligned.magnitude()
    t1, t2 = a >> (64 * (c - 1)), b >> (64 * (c - 1))
    if float(t1) * float(t2) * 64 > SATURATION:
        set_saturated(n, negative)
        return None, None
    i, j = leading_zero_units(b, c), leading_zero_units(a, c)
    d = i + j - 4
    e = max(i, j, d)
    if e >= 4 * c:
        n.set(0)
        return 8, "trunc"
    width = max(c - e // 4, 2)
    k = column_rule(window(a, 4 * c - 4 * width - j, width), window(b, 4 * c - 4 * width - i, width), width)
    r = 8 * place(k, 4 * c - 4 * width - d, c) % (1 << (64 * c))
    n.set(-r if negative else r)
    return (2 * width + 2) * 8 * Fraction(2) ** (16 * (4 * c - 4 * width - d)) + 8, "trunc"


def square(n):
    c = n.count
    a = n.magnitude()
    n.set(a)
    if c <= 4 and n.word(c - 1) == 0:
        n.set(8 * column_rule(a % (1 << 192), a % (1 << 192), 3))
        return 40, "trunc"
    t = float(a >> (64 * (c - 1)))
    if 64 * t * t > SATURATION:
        set_saturated(n, False)
        return None, None
    i = leading_zero_units(a, c)
    cut = max(i, 2 * i - 4)
    if cut >= 4 * c:
        n.set(0)
        return 8, "trunc"
    width = max(c - cut // 4, 2)
    source = window(a, 4 * c - 4 * width - i, width)
    k = column_rule(source, source, width)
    n.set(8 * place(k, 4 * c + 4 - 4 * width - 2 * i, c))
    return (2 * width + 2) * 8 * Fraction(2) ** (16 * (4 * c + 4 - 4 * width - 2 * i)) + 8, "trunc"


class Newton:
    def __init__(self, estimate, operand, full):
        self.estimate, self.operand = estimate, operand
        self.full, self.working, self.steps = full, min(full, 5), 0

    def take_working(self):
        self.estimate.count = self.operand.count = self.working

    def update(self, t):
        change = self.estimate.clone()
        change.set(change.signed() - t.signed())
        self.estimate.copy_from(t)
        self.steps += 1
        if 2 ** self.steps > 2 * self.full:
            return False
        if self.working == self.full:
            b = leading_bits(change)
            e = 64 * self.full - b - 67
            return not (e <= 0 or e < b - 5)
        self.working = min(2 * self.working, self.full)
        self.take_working()
        return True


def reciprocal(d):
    x = from_double(Number(d.count), 1 / to_double(d))
    state = Newton(x, d.clone(), d.count)
    state.take_working()
    while True:
        t = state.estimate.clone()
        multiply(t, state.operand)
        t.set(t.signed() - (2 << fraction_bits(t.count)))
        t.set(-t.signed())
        multiply(t, state.estimate)
        if not state.update(t):
            break
    return state.estimate


def divide(n, other):
    entry = n.count
    low_words = n.array & ((1 << (64 * (WORDS - entry))) - 1)
    b = Number(entry, other.signed())
    if b.signed() == 0:
        set_saturated(n, False)
        return
    m = max(0, min(leading_bits(n), leading_bits(b)))
    shift_left(n, m)
    shift_left(b, m)
    reduced = max(entry - m // 64, 4)
    n.count = b.count = reduced
    negative = n.negative() != b.negative()
    n.set(n.magnitude())
    b.set(b.magnitude())
    bd = to_double(b)
    q = to_double(n) / bd if bd != 0 else math.inf
    if bd == 0 or abs(q) >= SATURATION:
        set_saturated(n, negative)
    else:
        f = leading_bits(b)
        shift_left(b, f)
        multiply(n, reciprocal(b))
        shift_left(n, f)
        if negative:
            n.set(-n.signed())
    if reduced != entry:
        w = n.signed() << (64 * (entry - reduced))
        n.count = entry
        n.array = low_words
        n.set(w)


def square_root(s):
    if s.signed() == 0:
        return s.clone()
    b = leading_bits(s)
    c = 0
    if b > 256 and s.count > 5:
        c = 2 * (b // 128)
        if s.count - c < 4:
            c = (s.count - 4) // 2 * 2
        shift_left(s, 64 * c)
        s.count -= c
    x = from_double(Number(s.count), math.sqrt(to_double(s)))
    state = Newton(x, s.clone(), s.count)
    while state.working < state.full and (x.unsigned() >> (64 * (s.count - state.working))) == 0:
        state.working = min(2 * state.working, state.full)
    state.take_working()
    while True:
        t = state.operand.clone()
        if t.signed() != 0:
            divide(t, state.estimate)
        t.set(t.signed() + state.estimate.signed())
        divide_int(t, 2)
        if not state.update(t):
            break
    root = state.estimate
    if c:
        widened = state.full + c
        value = root.signed() << (64 * (widened - root.count))
        root.count = widened
        root.array = 0
        root.set(value)
        shift_right(root, 32 * c)
    return root


def parse(count, text):
    n = Number(count, 0)
    p, end = 0, len(text)
    space = " \t\n\v\f\r"
    while p < end and text[p] in space:
        p += 1
    negative = False
    if p < end and text[p] in "+-":
        negative = text[p] == "-"
        p += 1
    while p < end and text[p] in space:
        p += 1
    while p < end and text[p] == "0":
        p += 1
    whole = 0
    while True:
        if whole >= SATURATION:
            return 1, 0
        if p == end or text[p] not in DIGITS + ",":
            break
        if text[p] != ",":
            whole = whole * 10 + int(text[p])
        p += 1
    bits = fraction_bits(count)
    value = whole << bits
    if p < end and text[p] in space:
        if text[p:].strip(space):
            return 2, value
    elif p < end and text[p] == ".":
        p += 1
        digits = ""
        while p < end and text[p] in DIGITS + ",":
            if len(digits) == 3119:
                return 3, value
            if text[p] != ",":
                digits += text[p]
            p += 1
        if digits:
            value += (int(digits) << bits) // 10 ** len(digits)
    elif p < end:
        return 2, value
    return 0, -value if negative else value


def format_number(n, bits, grouping):
    count = n.count
    if bits == -1000:
        bits = 64 * count - 69
    negative = n.negative()
    m = n.magnitude()
    fb = fraction_bits(count)
    text = ("-" if negative else "+") + str(m >> fb) + "."
    bits = max(bits, 0)
    if bits + 67 >= 64 * count:
        bits = 64 * count - 68
    budget = (bits + 1) / math.log2(10)
    digits = int(math.floor(budget)) + 1
    fraction = Fraction(m & ((1 << fb) - 1), 1 << fb)
    written = str(math.floor(fraction * 10 ** digits)).rjust(digits, "0")
    kept, last = written[:-1], written[-1]
    body = list(text[1:] + kept)
    if last >= "5":
        i = len(body) - 1
        while i >= 0:
            if body[i] == ".":
                i -= 1
                continue
            if body[i] == "9":
                body[i] = "0"
                i -= 1
                continue
            body[i] = chr(ord(body[i]) + 1)
            break
        else:
            body.insert(0, "1")
    text = text[0] + "".join(body)
    if grouping:
        point = text.index(".")
        fraction_digits = text[point + 1:]
        groups = [fraction_digits[k:k + 3] for k in range(0, len(fraction_digits), 3)]
        text = text[:point + 1] + ",".join(groups)
    return text


def margin(operands, exact_bits, error_bits):
    """How far the relative error stays below what the significant bits of
    the operands and of the exact result (at the count) leave, less 32 bits
    of slack for the truncated products (an operand of 8 or more loses its
    lowest 16-bit units in a product, and the Newton steps carry such losses
    on): the result passes at 0 or more. exact_bits is log2 of the exact
    result in units of the last place, error_bits that of its error."""
    if error_bits is None:
        return math.inf
    significant = min(min(w.bit_length() for w in operands), math.floor(exact_bits) + 1)
    return (exact_bits - error_bits) - (significant - 32)


def answer(line):
    parts = line.split()
    op, count = parts[0], int(parts[1])
    f = fraction_bits(count)
    if op in ("mul", "sqr"):
        a = Number(count, int(parts[2], 16))
        b = a.clone() if op == "sqr" else Number(count, int(parts[3], 16))
        exact = a.signed() * b.signed()  # in units of 2^-2f
        bound, kind = square(a) if op == "sqr" else multiply(a, b)
        if bound is None:
            return "%x sat" % a.signed()
        result = a.signed() << f
        error = abs(result - exact)
        # The result never lies beyond the exact product (toward zero, or below
        # it for the three-word products), and not further from it than the
        # truncation of the windows and the kernel allows.
        if kind == "floor":
            within = result <= exact
        else:
            within = abs(result) <= abs(exact)
        within = within and error < bound * (1 << f)
        return "%x %s" % (a.signed(), repr(error / (1 << f)) if within else "outside")
    if op == "div":
        a, b = Number(count, int(parts[2], 16)), Number(count, int(parts[3], 16))
        wa, wb = a.signed(), b.signed()
        divide(a, b)
        if wb == 0 or abs(a.exact()) == SATURATION:
            return "%x sat" % a.signed()
        if wa == 0:
            return "%x %s" % (a.signed(), "inf" if a.signed() == 0 else "-inf")
        # r = wr / 2^f against wa / wb: relative error |wr wb - wa 2^f| / |wa 2^f|.
        error = abs(a.signed() * wb - (wa << f))  # in units of wb / 2^f
        exact_bits = math.log2(abs(wa)) + f - math.log2(abs(wb))
        return "%x %r" % (a.signed(), margin((abs(wa), abs(wb)), exact_bits,
                                              math.log2(error) - math.log2(abs(wb)) if error else None))
    if op == "rcp":
        d = Number(count, int(parts[2], 16))
        wd = d.signed()
        r = reciprocal(d)
        error = abs(r.signed() * wd - (1 << (2 * f)))  # in units of wd / 2^f
        exact_bits = 2 * f - math.log2(wd)
        return "%x %r" % (r.signed(), margin((wd,), exact_bits,
                                              math.log2(error) - math.log2(wd) if error else None))
    if op == "sqrt":
        s = Number(count, int(parts[2], 16))
        ws = s.signed()
        r = square_root(s.clone())
        mpmath.mp.prec = 2 * 64 * count + 64
        root = mpmath.sqrt(mpmath.mpf(ws) * mpmath.mpf(2) ** f)
        error = abs(mpmath.mpf(r.signed()) - root)
        error_bits = float(mpmath.log(error, 2)) if error else None
        return "%x %r" % (r.signed(), margin((ws,), float(mpmath.log(root, 2)), error_bits))
    if op == "parse":
        text = "" if parts[2] == "-" else bytes.fromhex(parts[2]).decode("latin-1")
        code, w = parse(count, text)
        return "%d %x" % (code, w)
    if op == "format":
        return format_number(Number(count, int(parts[2], 16)), int(parts[3]), parts[4] == "1")
    raise ValueError("unknown request " + op)


def main():
    for line in sys.stdin:
        if line.strip():
            sys.stdout.write(answer(line) + "\n")


if __name__ == "__main__":
    main()
