#!/usr/bin/python3
"""Exact reference values for the plug-ins' fixed-point functions, from mpmath.

Reads one request per line on stdin and answers each with one line. A number
of count C travels as the hexadecimal signed integer W of its top C words and
stands for W / 2^(64C - 67); an answer is the true value of the function at
the exact input, floor(f * 2^(64C - 67)), in the same form.

Requests:
  exp C X | log C X | atan C X | sine C X   -> F
  sincos C X                                -> COS SIN
  atan2 C Y X                               -> F
  power C X D                               -> F   (D a decimal double)
  const NAME                                -> W   (120 words: pi e inve e2 inve2)
"""
import sys

import mpmath
from mpmath import mp, mpf

INTEGER_BITS = 67


def fraction_bits(count):
    return 64 * count - INTEGER_BITS


def value(hex_text, count):
    return mpf(int(hex_text, 16)) / mpf(2) ** fraction_bits(count)


def encode(x, count):
    return format(int(mpmath.floor(x * mpf(2) ** fraction_bits(count))), "x")


CONSTANTS = {
    "pi": lambda: mp.pi,
    "e": lambda: mp.e,
    "inve": lambda: mpmath.exp(-1),
    "e2": lambda: mpmath.exp(2),
    "inve2": lambda: mpmath.exp(-2),
}


def answer(words):
    op = words[0]
    if op == "const":
        mp.prec = 8000
        return encode(CONSTANTS[words[1]](), 120)
    count = int(words[1])
    # Twice the bits and a margin: the floor of every answer is exact.
    mp.prec = 2 * fraction_bits(count) + 256
    x = value(words[2], count)
    if op == "exp":
        return encode(mpmath.exp(x), count)
    if op == "log":
        return encode(mpmath.log(x), count)
    if op == "atan":
        return encode(mpmath.atan(x), count)
    if op == "sine":
        return encode(mpmath.sin(x), count)
    if op == "sincos":
        return encode(mpmath.cos(x), count) + " " + encode(mpmath.sin(x), count)
    if op == "atan2":
        return encode(mpmath.atan2(x, value(words[3], count)), count)
    if op == "power":
        return encode(mpmath.power(x, mpf(words[3])), count)
    raise ValueError(op)


def main():
    for line in sys.stdin:
        words = line.split()
        if words:
            print(answer(words), flush=False)


if __name__ == "__main__":
    main()
