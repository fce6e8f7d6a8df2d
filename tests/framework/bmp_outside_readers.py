#!/usr/bin/python3
"""Cross-checks the program's BMP files against Pillow and ImageMagick.

  ours    every kind of file the program writes (8-bit uncompressed and
          run-length coded, 24- and 32-bit, by SaveBmpFile and BMPSaver, with
          and without an extra block) must show the same pixels in both
          outside readers, and read back the same in ours;
  theirs  files they write (8-bit uncompressed and run-length coded, 24- and
          32-bit, with 40-, 108- and 124-byte headers) and run-length coded
          files that end rows or the picture early must read in ours with
          the pixels they show.

Run by CTest with the paths of bmp_probe and ImageMagick's convert.
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile

from PIL import Image

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def make_table(rng):
    """256 distinct colours, none grey (so Pillow keeps the palette), as
    BMP stores them: blue, green, red, 0."""
    table = bytearray()
    for i in range(256):
        table += bytes([i, (i * 37 + 11) % 256, 255 - i, 0])
    return bytes(table)


def make_pixels(width, height, depth, rng):
    """Rows top first: runs of all lengths mixed with noise, so that the
    run-length coder uses runs and absolute stretches."""
    out = bytearray()
    for _ in range(height):
        row = bytearray()
        while len(row) < width * depth:
            value = bytes(rng.randrange(256) for _ in range(depth))
            run = rng.choice([1, 1, 1, 2, 3, 5, 40, 300])
            row += value * run
        out += row[: width * depth]
    return bytes(out)


def rgb_from(depth, pixels, table=None):
    """RGB bytes, top row first, from raw indexes or BGR(X) pixels."""
    out = bytearray()
    if depth == 1:
        for index in pixels:
            b, g, r = table[4 * index : 4 * index + 3]
            out += bytes([r, g, b])
    else:
        for i in range(0, len(pixels), depth):
            b, g, r = pixels[i : i + 3]
            out += bytes([r, g, b])
    return bytes(out)


def probe_read(probe, path, folder):
    """What our reader makes of a file: (width, height, depth, block, rgb)."""
    raw_path = os.path.join(folder, "probe.raw")
    subprocess.run([probe, "read", path, raw_path], check=True)
    data = open(raw_path, "rb").read()
    line, rest = data.split(b"\n", 1)
    width, height, depth, block_length = map(int, line.split())
    block, rest = rest[:block_length], rest[block_length:]
    table = rest[:1024] if depth == 1 else None
    pixels = rest[1024:] if depth == 1 else rest
    return width, height, depth, block, rgb_from(depth, pixels, table)


def pillow_open(path, name):
    """The file as Pillow reads it, or None (a failure) when it cannot."""
    try:
        image = Image.open(path)
        image.load()
        return image
    except (OSError, ValueError) as error:
        check(False, f"{name}: Pillow cannot read it: {error}")
        return None


def imagemagick_rgb(convert, paths, folder):
    """The RGB bytes ImageMagick reads from each file, in one run."""
    pattern = os.path.join(folder, "im-%d.rgb")
    subprocess.run([convert, *paths, "+adjoin", "-depth", "8", "rgb:" + pattern], check=True)
    return [open(pattern % i, "rb").read() for i in range(len(paths))]


def header(path):
    """(header size, bits per pixel, compression) of a BMP file."""
    data = open(path, "rb").read(34)
    size, = struct.unpack_from("<I", data, 14)
    bits, compression = struct.unpack_from("<HI", data, 28)
    return size, bits, compression


def check_ours(probe, convert, folder):
    rng = random.Random(5)
    kinds = [
        (1, "file", 0), (1, "rle", 1), (1, "saver", 0), (1, "saver-rle", 1),
        (3, "file", 0), (3, "saver", 0), (4, "file", 0),
    ]
    sizes = [(1, 1), (7, 5), (64, 3), (301, 17)]
    blocks = [0, 1, 3, 100]
    written = []  # (path, expected rgb, name)
    for depth, how, compression in kinds:
        for n, (width, height) in enumerate(sizes):
            block_length = blocks[(n + len(written)) % len(blocks)]
            name = f"{depth * 8}-bit {how} {width}x{height} block {block_length}"
            table = make_table(rng) if depth == 1 else b""
            pixels = make_pixels(width, height, depth, rng)
            raw_path = os.path.join(folder, "in.raw")
            open(raw_path, "wb").write(table + pixels)
            path = os.path.join(folder, f"ours-{len(written)}.bmp")
            subprocess.run([probe, "write", raw_path, path, str(width), str(height), str(depth),
                            how, str(block_length)], check=True)
            check(header(path) == (40, depth * 8, compression), f"{name}: header {header(path)}")
            expected = rgb_from(depth, pixels, table)

            image = pillow_open(path, name)
            if image:
                check(image.size == (width, height), f"{name}: Pillow size {image.size}")
                if depth == 1:
                    check(image.mode == "P", f"{name}: Pillow mode {image.mode}")
                    check(image.tobytes() == pixels, f"{name}: Pillow indexes differ")
                    palette = bytes(image.getpalette()[:768])
                    check(palette == rgb_from(1, bytes(range(256)), table),
                          f"{name}: Pillow palette differs")
                check(image.convert("RGB").tobytes() == expected,
                      f"{name}: Pillow pixels differ")

            got = probe_read(probe, path, folder)
            block = bytes((i * 7 + 3) % 256 for i in range(block_length))
            check(got == (width, height, depth, block, expected), f"{name}: our reader differs")
            written.append((path, expected, name))

    for (path, expected, name), rgb in zip(
            written, imagemagick_rgb(convert, [w[0] for w in written], folder)):
        check(rgb == expected, f"{name}: ImageMagick pixels differ")


def rle_file(width, height, table, data):
    """A run-length coded 8-bit BMP file around the coded data."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(data), 2835, 2835, 256, 0)
    offset = 14 + 40 + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return head + info + table + data


def check_theirs(probe, convert, folder):
    rng = random.Random(9)
    width, height = 61, 23
    # An 8-bit source of 40 colours (ImageMagick keeps 8 bits from 17 colours
    # up), a 24-bit one with many colours and a 32-bit one.
    palette = [rng.randrange(256) for _ in range(3 * 40)]
    indexed = Image.new("P", (width, height))
    indexed.putpalette(palette)
    indexed.putdata([min(39, (x // 3 + y) % 45) if rng.random() < 0.8 else rng.randrange(40)
                     for y in range(height) for x in range(width)])
    rgb = Image.frombytes("RGB", (width, height), make_pixels(width, height, 3, rng))
    rgba = Image.frombytes("RGBA", (width, height), make_pixels(width, height, 4, rng))
    sources = {"indexed": indexed, "rgb": rgb, "rgba": rgba}
    for name, image in sources.items():
        image.save(os.path.join(folder, f"pillow-{name}.bmp"))

    # (file, source, ImageMagick options, expected header)
    files = [
        ("pillow-indexed.bmp", "indexed", None, (40, 8, 0)),
        ("pillow-rgb.bmp", "rgb", None, (40, 24, 0)),
        ("pillow-rgba.bmp", "rgba", None, (40, 32, 0)),
        ("im-bmp3.bmp", "indexed", ["-compress", "None", "BMP3:"], (40, 8, 0)),
        ("im-bmp3-rle.bmp", "indexed", ["-compress", "RLE", "BMP3:"], (40, 8, 1)),
        ("im-v5.bmp", "indexed", ["-compress", "None", "BMP:"], (124, 8, 0)),
        ("im-v5-rle.bmp", "indexed", ["-compress", "RLE", "BMP:"], (124, 8, 1)),
        ("im-v4.bmp", "indexed", ["-intent", "Undefined", "-compress", "None", "BMP:"],
         (108, 8, 0)),
        ("im-v4-rle.bmp", "indexed", ["-intent", "Undefined", "-compress", "RLE", "BMP:"],
         (108, 8, 1)),
        ("im-v5-24.bmp", "rgb", ["-type", "TrueColor", "-compress", "None", "BMP:"],
         (124, 24, 0)),
        ("im-v4-24.bmp", "rgb",
         ["-type", "TrueColor", "-intent", "Undefined", "-compress", "None", "BMP:"],
         (108, 24, 0)),
    ]
    for path, source, options, _ in files:
        if options:
            *flags, kind = options
            subprocess.run([convert, os.path.join(folder, f"pillow-{source}.bmp"), *flags,
                            kind + os.path.join(folder, path)], check=True)
    for path, source, _, expected_header in files:
        full = os.path.join(folder, path)
        check(header(full) == expected_header, f"{path}: header {header(full)}")
        expected = sources[source].convert("RGB").tobytes()
        width_, height_, _, block, got = probe_read(probe, full, folder)
        check((width_, height_) == (width, height), f"{path}: size {width_}x{height_}")
        check(block == b"", f"{path}: a block of {len(block)} bytes")
        check(got == expected, f"{path}: our pixels differ")

    # Run-length coded files that end rows early and the picture early, as
    # some writers do; the skipped pixels take index 0.
    table = make_table(rng)
    early_line = bytes([3, 5, 0, 0,             # bottom row: 3 pixels, end of line
                        6, 7,                   # middle row in full, no end of line
                        0, 0,
                        0, 3, 1, 2, 3, 0,       # top row: an odd absolute stretch
                        0, 0, 0, 1])
    # Two rows, then end of bitmap (and two bytes that ImageMagick wants to
    # find after it).
    early_end = bytes([6, 9, 0, 0, 2, 4, 0, 1, 0, 0])
    cases = [("early end of line", early_line, 3, [[1, 2, 3, 0, 0, 0], [7] * 6, [5, 5, 5, 0, 0, 0]],
              True),
             ("early end of bitmap", early_end, 4,
              [[0] * 6, [0] * 6, [4, 4, 0, 0, 0, 0], [9] * 6], False)]
    paths = []
    for name, data, rows, indexes, pillow_reads in cases:
        path = os.path.join(folder, name.replace(" ", "-") + ".bmp")
        open(path, "wb").write(rle_file(6, rows, table, data))
        expected = rgb_from(1, bytes(sum(indexes, [])), table)
        _, _, _, _, got = probe_read(probe, path, folder)
        check(got == expected, f"{name}: our pixels differ")
        if pillow_reads:  # Pillow stops at an early end of bitmap with too little data
            image = pillow_open(path, name)
            check(image and image.convert("RGB").tobytes() == expected,
                  f"{name}: Pillow pixels differ")
        paths.append((path, expected, name))
    for (path, expected, name), got in zip(
            paths, imagemagick_rgb(convert, [p[0] for p in paths], folder)):
        check(got == expected, f"{name}: ImageMagick pixels differ")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("direction", choices=["ours", "theirs"])
    parser.add_argument("--probe", required=True)
    parser.add_argument("--convert", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        (check_ours if args.direction == "ours" else check_theirs)(args.probe, args.convert, folder)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("all files agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
