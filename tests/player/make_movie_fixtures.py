#!/usr/bin/python3
"""Writes tiny zoom movies (".kvz") of every frame encoding the player reads,
each beside an ".expect" file holding what the reader must give back.

Independent of the program: standard library only (struct, zlib), with
ffmpeg making and decoding the JPEG frames of encoding 8. The keyframes are
cut from one made-up plane, so that every keyframe agrees with the one before
it wherever they share a point, as the frames of a real zoom do; the pixels
of that plane are the oracle.

Usage: make_movie_fixtures.py OUTPUT_FOLDER
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT, FRAMES = 40, 30, 5


def tdiv(a, b):
    """C's integer division, truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def anchors_towards(target, frames, width, height):
    """The explorer's anchors for a zoom whose target starts at `target` in
    frame 0: each step moves it a quarter of the way to the centre."""
    anchors = [(0, 0, 0, 0)]
    ox, oy = target
    for _ in range(1, frames):
        ix = ox + tdiv(width // 2 - ox, 4)
        iy = oy + tdiv(height // 2 - oy, 4)
        # The player keeps the writer's truncating halving of a negative odd
        # inner point (one column off); the fixtures stay clear of it.
        assert not (ix < 0 and ix % 2) and not (iy < 0 and iy % 2), (ix, iy)
        anchors.append((ox, oy, ix, iy))
        ox, oy = ix, iy
    return anchors


def plane_frames(anchors, frames, width, height, colour):
    """Keyframes as rows of colours: pixel (x, y) of frame i shows plane point
    base_i + (x, y) * 2^(frames - i), in integer plane units."""
    result = []
    bx = by = 0
    for i in range(frames):
        step = 1 << (frames - i)
        if i > 0:
            ox, oy, ix, iy = anchors[i]
            bx = bx + ox * 2 * step - ix * step
            by = by + oy * 2 * step - iy * step
        result.append([[colour(bx + x * step, by + y * step) for x in range(width)]
                       for y in range(height)])
    return result


def index_colour(px, py):
    h = (px * 73856093) ^ (py * 19349663)
    return (h ^ (h >> 13)) & 0xFF


def rgb_colour(px, py):
    h = (px * 2654435761) ^ (py * 40503 * 65537)
    h ^= h >> 15
    return ((h >> 3) & 0xFF, (h >> 11) & 0xFF, (h >> 19) & 0xFF)  # blue, green, red


def smooth_colour(px, py):
    """Slowly varying colours for JPEG frames, which blur sharp ones."""
    s = 1 << FRAMES
    return ((px // s * 5) & 0xFF, (py // s * 7) & 0xFF, ((px + py) // s * 3) & 0xFF)


def colour_table(seed):
    return [((i * 3 + seed) & 0xFF, (i * 7 + 2 * seed) & 0xFF, (255 - i + seed) & 0xFF)
            for i in range(256)]


def rle8(rows):
    """BMP run-length coding, bottom row first: runs, absolute stretches of 3
    or more, an end of line after each row and an end of bitmap."""
    out = bytearray()
    for n, row in enumerate(reversed(rows)):
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 2:
                out += bytes((run, row[x]))
                x += run
                continue
            end = x + 1
            while end < len(row) and end - x < 255 and (end + 1 >= len(row) or
                                                         row[end] != row[end + 1]):
                end += 1
            count = end - x
            if count < 3:
                out += bytes((1, row[x]))
                x += 1
                continue
            out += bytes((0, count)) + bytes(row[x:end])
            if count % 2:
                out.append(0)
            x = end
        out += bytes((0, 1)) if n == len(rows) - 1 else bytes((0, 0))
    return bytes(out)


def bmp_record(rows, bpp, table, block, header=40, rle=False):
    """One BMP frame record: the file header, the information header, the
    table (or none), the block, then the pixels."""
    height, width = len(rows), len(rows[0])
    entry = 3 if header == 12 else 4
    table_bytes = b''.join(bytes((b, g, r)) + (b'' if entry == 3 else b'\0')
                           for b, g, r in table) if table else b''
    if rle:
        pixels = rle8(rows)
    else:
        stride = (width * bpp + 3) & ~3
        pixels = bytearray()
        for row in reversed(rows):
            line = bytearray()
            for value in row:
                line += bytes((value,)) if bpp == 1 else bytes(value) + (b'\0' if bpp == 4 else b'')
            pixels += line + bytes(stride - len(line))
    offset = 14 + header + len(table_bytes) + len(block)
    if header == 12:
        info = struct.pack('<IHHHH', 12, width, height, 1, bpp * 8)
    else:
        # 256 colours used for every 8-bit frame, as the explorer writes
        # them, whether or not the frame holds the table.
        info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bpp * 8, 1 if rle else 0,
                           len(pixels) if rle else 0, 3000, 3000, 256 if bpp == 1 else 0,
                           256 if bpp == 1 else 0)
    head = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset)
    return head + info + table_bytes + block + bytes(pixels)


def compact(rows, anchor, filler):
    """The writer's compaction of an 8-bit inner keyframe: in the rows of the
    inner point's parity, the pixels of the other column parity come first,
    packed; the rest of the row is filler."""
    _, _, ix, iy = anchor
    p = ix & 1
    out = [list(row) for row in rows]
    for y in range(iy & 1, len(rows), 2):
        kept = [v for x, v in enumerate(rows[y]) if (x & 1) != p]
        out[y] = kept + [filler] * (len(rows[y]) - len(kept))
    return out


def restore_mask(previous_mask, anchor, width, height):
    """Which pixels of a restored keyframe the reader must give back: the
    filled-in pixels whose outer source lies outside the outer keyframe (or
    was itself unknown) keep whatever the stored row had there."""
    ox, oy, ix, iy = anchor
    mask = [[1] * width for _ in range(height)]
    for y in range(iy & 1, height, 2):
        sy = oy + tdiv(y - iy, 2)
        for x in range(ix & 1, width, 2):
            sx = ox + tdiv(x - ix, 2)
            inside = 0 <= sx < width and 0 <= sy < height
            mask[y][x] = 1 if inside and previous_mask[sy][sx] else 0
    return mask


def anchor_block(anchor, extra=b''):
    return b'PNTS' + struct.pack('<4i', *anchor) + extra


def movie_header(frames, encoding, bpp):
    document = b'MAND' + bytes(12)
    # A table of two words where the explorer writes none, to be skipped.
    return (b'ZOOM' + struct.pack('<4i', frames, encoding, bpp, 2) + struct.pack('<2i', 7, 7) +
            bytes(4 * frames) + struct.pack('<4d', -4.0, 2.5, 0.0, 3725.5) +
            struct.pack('<i', len(document)) + document)


def jfif_rgb(y, cb, cr):
    """The JPEG colour conversion (full-range YCbCr to blue, green, red)."""
    def clamp(v):
        return max(0, min(255, int(v + 0.5) if v >= 0 else 0))
    return (clamp(y + 1.772 * (cb - 128)),
            clamp(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)),
            clamp(y + 1.402 * (cr - 128)))


def jpeg_frames(frames, folder):
    """Each frame through ffmpeg's JPEG encoder (no chroma subsampling), and
    ffmpeg's decoding of the result, with its integer inverse DCT, to YCbCr
    planes, turned into colours here: the oracle."""
    encoded, decoded = [], []
    for n, rows in enumerate(frames):
        ppm = os.path.join(folder, 'f%d.ppm' % n)
        jpg = os.path.join(folder, 'f%d.jpg' % n)
        with open(ppm, 'wb') as f:
            f.write(b'P6\n%d %d\n255\n' % (WIDTH, HEIGHT))
            f.write(b''.join(bytes((r, g, b)) for row in rows for (b, g, r) in row))
        subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-i', ppm, '-pix_fmt',
                        'yuvj444p', '-q:v', '2', jpg], check=True)
        planes = subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-idct', 'int', '-i',
                                 jpg, '-f', 'rawvideo', '-pix_fmt', 'yuvj444p', '-'],
                                check=True, stdout=subprocess.PIPE).stdout
        area = WIDTH * HEIGHT
        with open(jpg, 'rb') as f:
            encoded.append(f.read())
        decoded.append([[jfif_rgb(planes[y * WIDTH + x], planes[area + y * WIDTH + x],
                                  planes[2 * area + y * WIDTH + x])
                         for x in range(WIDTH)] for y in range(HEIGHT)])
    return encoded, decoded


def write_fixture(folder, name, encoding, records, expected, bpp, table, anchors, masks,
                  tolerance=0, header_bpp=None):
    frames = len(records)
    data = bytearray(movie_header(frames, encoding, header_bpp or min(bpp, 3)))
    offsets = []
    for record in records:
        offsets.append(len(data))
        data += record
    with open(os.path.join(folder, name + '.kvz'), 'wb') as f:
        f.write(data)
    out = bytearray(b'KVZX' + struct.pack('<7I', 1, frames, WIDTH, HEIGHT, bpp, tolerance,
                                          encoding))
    for i in range(256):
        b, g, r = table[i] if table else (0, 0, 0)
        out += bytes((b, g, r, 0))
    for anchor in anchors:
        out += struct.pack('<4i', *anchor)
    for offset in offsets:
        out += struct.pack('<Q', offset)
    for rows in expected:
        for row in rows:
            for value in row:
                if bpp == 1:
                    out.append(value)
                else:
                    out += bytes(value) + (b'\0' if bpp == 4 else b'')
    for mask in masks:
        for row in mask:
            out += bytes(row)
    with open(os.path.join(folder, name + '.expect'), 'wb') as f:
        f.write(out)


def deflated(record):
    packed = zlib.compress(record)
    return struct.pack('<II', len(packed), len(record)) + packed


def whole_mask():
    return [[1] * WIDTH for _ in range(HEIGHT)]


def make_bmp_movie(folder, name, encoding, target, bpp=1, header=40, block_of=None,
                   own_tables=False):
    anchors = anchors_towards(target, FRAMES, WIDTH, HEIGHT)
    colour = index_colour if bpp == 1 else rgb_colour
    frames = plane_frames(anchors, FRAMES, WIDTH, HEIGHT, colour)
    table = colour_table(0) if bpp == 1 else None
    restored = encoding >= 5 and bpp == 1
    records, masks = [], []
    for i, rows in enumerate(frames):
        block = b''
        if i > 0:
            block = block_of(i, anchors[i]) if block_of else anchor_block(anchors[i])
        stored = compact(rows, anchors[i], 0xEE) if restored and i > 0 else rows
        mask = whole_mask()
        if restored and i > 0:
            mask = restore_mask(masks[-1], anchors[i], WIDTH, HEIGHT)
        masks.append(mask)
        frame_table = None
        if bpp == 1 and (i == 0 or encoding == 3):
            frame_table = colour_table(i * 40 if own_tables else 0)
        record = bmp_record(stored, bpp, frame_table, block, header=header,
                            rle=(encoding == 4 and bpp == 1))
        records.append(deflated(record) if encoding >= 6 else record)
    write_fixture(folder, name, encoding, records, frames, bpp, table, anchors, masks)


def make_jpeg_movie(folder, name, target):
    anchors = anchors_towards(target, FRAMES, WIDTH, HEIGHT)
    frames = plane_frames(anchors, FRAMES, WIDTH, HEIGHT, smooth_colour)
    with tempfile.TemporaryDirectory() as scratch:
        encoded, decoded = jpeg_frames(frames, scratch)
    records = []
    for i, jpeg in enumerate(encoded):
        trailer = b''
        if i > 0:
            block = anchor_block(anchors[i], b'more')  # longer blocks are accepted
            trailer = struct.pack('<i', len(block)) + block
        records.append(jpeg + trailer)
    # The two decoders' inverse DCTs round differently by one step of Cb or
    # Cr now and then, which moves blue or red by up to 1.8.
    write_fixture(folder, name, 8, records, decoded, 3, None, anchors,
                  [whole_mask()] * FRAMES, tolerance=2)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    edge = (WIDTH - 1, HEIGHT - 1)  # the target on the last column and row
    outside = (-12, -10)            # the target beyond the top-left corner
    middle = (13, 11)
    make_bmp_movie(folder, 'enc3-own-tables', 3, middle, own_tables=True)
    make_bmp_movie(folder, 'enc3-core-header', 3, middle, header=12)
    make_bmp_movie(folder, 'enc3-rgb32', 3, edge, bpp=4)
    make_bmp_movie(folder, 'enc3-block24', 3, middle,
                   block_of=lambda i, a: anchor_block(a, b'tail'))
    make_bmp_movie(folder, 'enc3-block19', 3, middle,
                   block_of=lambda i, a: anchor_block(a)[:19] if i == 1 else anchor_block(a))
    make_bmp_movie(folder, 'enc3-no-block', 3, middle,
                   block_of=lambda i, a: b'' if i == 1 else anchor_block(a))
    make_bmp_movie(folder, 'enc3-untagged', 3, middle,
                   block_of=lambda i, a: b'PNTX' + anchor_block(a)[4:] if i == 1
                   else anchor_block(a))
    make_bmp_movie(folder, 'enc4-rle-edge', 4, edge)
    make_bmp_movie(folder, 'enc4-rle-outside', 4, outside)
    make_bmp_movie(folder, 'enc5-compact-edge', 5, edge)
    make_bmp_movie(folder, 'enc5-rgb24', 5, outside, bpp=3)
    make_bmp_movie(folder, 'enc6-compact-outside', 6, outside)
    make_bmp_movie(folder, 'enc7-rgb24', 7, edge, bpp=3)
    make_bmp_movie(folder, 'enc7-8bit-outside', 7, outside)
    make_jpeg_movie(folder, 'enc8-jpeg', middle)


if __name__ == '__main__':
    main()
