#!/usr/bin/env python3
"""Reads a ".kvz" zoom movie with nothing but the standard library and checks
it against what the test expected: the head, the document block (its
iteration chunk carries no cells and records no pass in progress), every
frame's anchors and pixels, frame 0's colour table, that each 8-bit frame
holds its outer neighbour's pixels where the zoom kept them, and the log.

usage: zoom_movie_oracle.py movie.kvz expected-folder
The folder holds movie.txt ("F W H bpp encoding Z", then one line of
outerX outerY innerX innerY per frame), table.raw (1024 bytes) and
frameN.raw (rows top-down, bpp bytes a pixel).
"""
import re
import struct
import sys
import zlib


# The palette index of points inside the set.
INSIDE = 238


def fail(text):
    raise SystemExit(text)


def rle8(data, width, height):
    """Decodes BMP run-length data into rows bottom-up."""
    rows, row, pos = [], bytearray(), 0
    while pos + 1 < len(data):
        count, value = data[pos], data[pos + 1]
        pos += 2
        if count:
            row += bytes([value]) * count
        elif value == 0:
            rows.append(bytes(row[:width]))
            row = bytearray()
        elif value == 1:
            break
        elif value == 2:
            fail("a delta in the run-length data")
        else:
            row += data[pos:pos + value]
            pos += value + (value & 1)
    if len(rows) != height or any(len(r) != width for r in rows):
        fail("run-length data give %d rows" % len(rows))
    return rows


def bmp(data, first, bpp):
    """Returns (top-down pixel rows, anchor or None, colour table or None)."""
    if data[:2] != b"BM":
        fail("frame without BM")
    off_bits = struct.unpack_from("<I", data, 10)[0]
    size, width, height, planes, bits, compression, image_size = struct.unpack_from(
        "<IiiHHII", data, 14)
    if size != 40 or planes != 1 or height <= 0:
        fail("odd info header")
    table = anchor = None
    if first:
        if off_bits != (1078 if bpp == 1 else 54):
            fail("frame 0 pixels at %d" % off_bits)
        if bpp == 1:
            table = data[54:1078]
    else:
        if off_bits != 74:
            fail("frame pixels at %d" % off_bits)
        tag, ox, oy, ix, iy = struct.unpack_from("<4siiii", data, 54)
        if tag != b"PNTS":
            fail("anchor tag %r" % tag)
        anchor = (ox, oy, ix, iy)
    if bpp == 1:
        if bits != 8 or compression != 1:
            fail("8-bit frame of %d bits, compression %d" % (bits, compression))
        rows = rle8(data[off_bits:off_bits + image_size], width, height)
    else:
        if bits != 24 or compression != 0:
            fail("true-colour frame of %d bits, compression %d" % (bits, compression))
        stride = (width * 3 + 3) & ~3
        rows = [data[off_bits + y * stride:off_bits + y * stride + width * 3]
                for y in range(height)]
    return list(reversed(rows)), anchor, table, off_bits + image_size if bpp == 1 else None


def main():
    movie_path, folder = sys.argv[1], sys.argv[2]
    lines = open(folder + "/movie.txt").read().split("\n")
    frames, width, height, bpp, encoding = (int(v) for v in lines[0].split()[:5])
    zoom = float(lines[0].split()[5])
    anchors = [tuple(int(v) for v in line.split()) for line in lines[1:1 + frames]]
    data = open(movie_path, "rb").read()

    tag, count, enc, bytes_per_pixel, extra = struct.unpack_from("<4siiii", data, 0)
    if (tag, count, enc, bytes_per_pixel, extra) != (b"ZOOM", frames, encoding,
                                                      1 if encoding == 4 else 3, 0):
        fail("head %r" % ((tag, count, enc, bytes_per_pixel, extra),))
    pos = 20
    if any(struct.unpack_from("<%di" % frames, data, pos)):
        fail("reserved words not 0")
    pos += 4 * frames
    first_zoom, fixed, last_zoom, seconds = struct.unpack_from("<dddd", data, pos)
    if first_zoom != zoom - (frames - 1) or fixed != 2.5 or last_zoom != zoom or not seconds > 0:
        fail("doubles %r" % ((first_zoom, fixed, last_zoom, seconds),))
    pos += 32
    length = struct.unpack_from("<I", data, pos)[0]
    block = data[pos + 4:pos + 4 + length]
    pos += 4 + length
    if block[:4] != b"MAND":
        fail("document block %r" % block[:8])
    chunk, itrs = 8, None
    while chunk < len(block):
        name, size = struct.unpack_from("<4sI", block, chunk)
        if name == b"ITRS":
            itrs = block[chunk + 8:chunk + 8 + size]
        chunk += 8 + size
    if itrs is None:
        fail("no ITRS chunk")
    save_data, level = itrs[10], struct.unpack_from("<i", itrs, 20)[0]
    if save_data != 0 or level != -1 or len(itrs) > 200:
        fail("ITRS records cells: save %d, level %d, %d bytes" % (save_data, level, len(itrs)))

    expected_table = open(folder + "/table.raw", "rb").read()
    previous = None
    for index in range(frames):
        if encoding == 4:
            start = pos
            rows, anchor, table, end = bmp(data[pos:], index == 0, 1)
            pos = start + end
        else:
            packed, raw = struct.unpack_from("<II", data, pos)
            frame = zlib.decompress(data[pos + 8:pos + 8 + packed])
            if len(frame) != raw:
                fail("frame %d inflates to %d bytes, not %d" % (index, len(frame), raw))
            pos += 8 + packed
            rows, anchor, table, _ = bmp(frame, index == 0, 3)
        if index == 0 and encoding == 4 and table != expected_table:
            fail("frame 0's colour table differs")
        if index > 0 and anchor != anchors[index]:
            fail("frame %d anchor %r, expected %r" % (index, anchor, anchors[index]))
        want = open("%s/frame%d.raw" % (folder, index), "rb").read()
        if b"".join(rows) != want or len(rows) != height:
            fail("frame %d pixels differ" % index)
        # The zoom by 2 kept every other cell of the frame before, where it
        # had escaped: the rest is calculated afresh at the deeper frame's
        # higher iteration limit.
        if previous is not None and encoding == 4:
            ox, oy, ix, iy = anchor
            for y in range(iy % 2, height, 2):
                for x in range(ix % 2, width, 2):
                    px, py = ox + (x - ix) // 2, oy + (y - iy) // 2
                    if (0 <= px < width and 0 <= py < height and previous[py][px] != INSIDE
                            and rows[y][x] != previous[py][px]):
                        fail("frame %d (%d, %d) is not frame %d (%d, %d)" %
                             (index, x, y, index - 1, px, py))
        previous = rows
    if pos != len(data):
        fail("%d bytes after the last frame" % (len(data) - pos))

    log = open(movie_path + ".log").read().split("\n")
    if log[0] != ("Frame number, frame time (s), total iterations, pixels, guessed pixels, "
                  "precision"):
        fail("log head %r" % log[0])
    entries = [line for line in log[1:] if line]
    pattern = re.compile(r"^ *\d+, \d+\.\d{4}, \d+, -?\d+, -?\d+, .*$")
    if len(entries) != frames or not all(pattern.match(line) for line in entries):
        fail("log lines %r" % entries)
    total = sum(float(line.split(", ")[1]) for line in entries)
    if total > seconds + 0.001:
        fail("the log's %f seconds exceed the render's %f" % (total, seconds))


if __name__ == "__main__":
    main()
