#!/usr/bin/env python3
"""Decodes a BMP file the program wrote with Pillow and compares its pixels,
as RGB, with the raw rows the test expects; prints the decoded mode and size.

usage: bitmap_oracle.py picture.bmp expected.rgb width height
"""
import sys

from PIL import Image


def main():
    path, raw_path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    image = Image.open(path)
    image.load()
    print(image.mode, image.size[0], image.size[1], image.info.get("compression", 0))
    if image.size != (width, height):
        raise SystemExit("size %s, expected %dx%d" % (image.size, width, height))
    decoded = image.convert("RGB").tobytes()
    expected = open(raw_path, "rb").read()
    if decoded != expected:
        first = next(i for i in range(min(len(decoded), len(expected)))
                     if decoded[i] != expected[i]) if len(decoded) == len(expected) else -1
        raise SystemExit("pixels differ at byte %d" % first)


if __name__ == "__main__":
    main()
