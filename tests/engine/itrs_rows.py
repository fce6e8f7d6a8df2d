#!/usr/bin/env python3
"""Row coder of the iteration data chunk, written from the format alone.

Each input line: "<coding> <cell bytes> <cell> <cell> ...", raw signed
cells. Output: the row's coding in hex. Coding 1 codes the raw cells,
coding 2 codes their values (cell >> 1) the same way, coding 0 codes the
raw cells as 2-byte tokens (-k then k cells, or t then one cell for t + 3).
"""
import sys


def raw(cell, width):
    return (cell & ((1 << (8 * width)) - 1)).to_bytes(width, "little")


def header(n, op):
    out = bytearray()
    byte = op | (n & 31)
    n >>= 5
    while n:
        out.append(byte | 0x80)
        byte = n & 127
        n >>= 7
    out.append(byte)
    return bytes(out)


def fits(d):
    return -128 <= d <= 127


def coding1(c, width):
    out = bytearray()
    prev, p, count = 0, 0, len(c)
    while p < count:
        if p + 1 < count and c[p] == c[p + 1]:
            end = p + 2
            while end < count and c[end] == c[p]:
                end += 1
            d = c[p] - prev
            if fits(d):
                out += header(end - p - 2, 0x20) + bytes([d & 255])
            else:
                out += header(end - p - 2, 0x00) + raw(c[p], width)
            prev, p = c[p], end
            continue
        seg, delta = [], True
        q = p
        while q < count and (q == count - 1 or c[q] != c[q + 1]):
            before = prev if not seg else seg[-1]
            if delta and not fits(c[q] - before):
                if len(seg) >= 2:
                    break
                delta = False
            seg.append(c[q])
            q += 1
        if delta:
            out += header(len(seg) - 1, 0x60)
            before = prev
            for v in seg:
                out.append(((v & 255) - (before & 255)) & 255)
                before = v
        else:
            out += header(len(seg) - 1, 0x40)
            for v in seg:
                out += raw(v, width)
        prev, p = seg[-1], q
    return bytes(out)


def coding0(c, width):
    out = bytearray()
    p = 0
    while p < len(c):
        end = p
        while end < len(c) and c[end] == c[p] and end - p < 32770:
            end += 1
        if end - p >= 3:
            out += (end - p - 3).to_bytes(2, "little", signed=True) + raw(c[p], width)
            p = end
            continue
        # Literal cells up to the next run of three.
        q = p
        while q < len(c) and q - p < 32768 and not (
                q + 2 < len(c) and c[q] == c[q + 1] == c[q + 2]):
            q += 1
        q = max(q, p + 1)
        out += (-(q - p)).to_bytes(2, "little", signed=True)
        for v in c[p:q]:
            out += raw(v, width)
        p = q
    return bytes(out)


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    coding, width = int(parts[0]), int(parts[1])
    cells = [int(v) for v in parts[2:]]
    if coding == 0:
        print(coding0(cells, width).hex())
    elif coding == 2:
        print(coding1([v >> 1 for v in cells], width).hex())
    else:
        print(coding1(cells, width).hex())
