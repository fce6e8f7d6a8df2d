#!/usr/bin/env python3
"""Checks a saved document with readers of its own: the chunk list between
the colour table and the pixels (tags in the expected order, lengths that
add up), and the picture as Pillow decodes it against raw 8-bit rows.

usage: document_oracle.py document.kv pixels.raw TAG,TAG,...
"""
import struct
import sys

from PIL import Image


def chunk_tags(data):
    off_bits = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bit_count, _, _, _, _, colours_used = struct.unpack_from(
        "<IiiHHIIiiI", data, 14)
    colours = colours_used or (1 << bit_count if bit_count <= 8 else 0)
    start = 14 + header_size + 4 * colours
    block = data[start:off_bits]
    root, zero = struct.unpack_from("<4sI", block, 0)
    if root != b"MAND" or zero != 0:
        raise SystemExit("no MAND block: %r" % block[:8])
    tags, pos = [], 8
    while pos < len(block):
        tag, length = struct.unpack_from("<4sI", block, pos)
        pos += 8 + length
        tags.append(tag.decode("latin-1"))
    if pos != len(block):
        raise SystemExit("chunk lengths run past the block")
    return tags, width, abs(height)


def main():
    path, raw_path, expected = sys.argv[1], sys.argv[2], sys.argv[3].split(",")
    data = open(path, "rb").read()
    tags, width, height = chunk_tags(data)
    if tags != expected:
        raise SystemExit("chunks %s, expected %s" % (tags, expected))
    image = Image.open(path)
    image.load()
    if image.mode != "P" or image.size != (width, height):
        raise SystemExit("decoded %s %s" % (image.mode, image.size))
    if image.tobytes() != open(raw_path, "rb").read():
        raise SystemExit("pixels differ")


if __name__ == "__main__":
    main()
