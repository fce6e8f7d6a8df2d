#!/usr/bin/env python3
"""Decodes a poster with Pillow and with ffmpeg and checks that both give the
expected pixels (raw RGB rows, top row first); prints the bit depth the file
declares, Pillow's mode and the compression.

usage: poster_oracle.py poster.bmp expected.rgb width height
"""
import struct
import subprocess
import sys

from PIL import Image


def first_difference(a, b):
    if len(a) != len(b):
        return "lengths %d and %d" % (len(a), len(b))
    i = next(i for i in range(len(a)) if a[i] != b[i])
    return "byte %d (pixel %d)" % (i, i // 3)


def main():
    path, raw_path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    expected = open(raw_path, "rb").read()
    with open(path, "rb") as f:
        header = f.read(54)
    bit_count, compression = struct.unpack_from("<HI", header, 28)

    image = Image.open(path)
    image.load()
    if image.size != (width, height):
        raise SystemExit("Pillow: size %s, expected %dx%d" % (image.size, width, height))
    pillow = image.convert("RGB").tobytes()
    if pillow != expected:
        raise SystemExit("Pillow: pixels differ at " + first_difference(pillow, expected))

    ffmpeg = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        check=True, stdout=subprocess.PIPE).stdout
    if ffmpeg != expected:
        raise SystemExit("ffmpeg: pixels differ at " + first_difference(ffmpeg, expected))
    print(bit_count, image.mode, compression)


if __name__ == "__main__":
    main()
