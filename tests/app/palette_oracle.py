#!/usr/bin/env python3
"""Independent readings of the palette for the tests, from the standard library only.

  palette_oracle.py presets FILE   FILE holds one line per preset: 228 entries
                                   "r,g,b" separated by blanks. Exit 0 when every
                                   entry equals the curves' interpolation below.
  palette_oracle.py kvp FILE       Reads a palette file and prints its fields:
                                   one "name value" line each, curves as "x:y" lists.
  palette_oracle.py entries KVP FILE
                                   FILE holds the 228 entries "r,g,b" the program
                                   built, blank-separated; exit 0 when they equal the
                                   curves (and stripes) of the palette file KVP.
"""
import builtins
import struct
import sys

# name, stripes, interior, six curves (red, green, blue even; red, green, blue odd)
PRESETS = [
    ("Fast Changes", 0, (0, 0, 0), [
        "0:0 31:255 51:172 72:255 86:0 118:0 135:254 176:0 214:204",
        "0:0 20:0 34:255 44:0 59:0 83:255 97:26 120:255 127:191 138:184 160:0 192:255",
        "0:191 15:255 26:0 44:0 60:255 75:178 91:255 106:51 120:255 137:255 155:57 168:210 188:102 201:217 220:105",
        "0:0", "0:0", "0:0 104:211 185:0"]),
    ("Rainbow", 0, (0, 0, 0), [
        "27:255 59:255 93:0 218:0", "27:0 59:255 115:255 168:0 218:0", "90:0 131:255 168:255 218:0",
        "0:0", "0:0", "0:0"]),
    ("Rainbow Stripes", 1, (255, 0, 255), [
        "23:255 55:255 89:0 182:0", "23:0 55:255 111:255 172:0", "86:0 127:255 169:255 227:0",
        "224:0", "224:0", "224:0"]),
    ("Three Primaries", 0, (255, 255, 255), [
        "114:0 152:255 190:0", "38:0 76:255 114:0", "0:255 38:0 190:0", "0:0", "0:0", "0:0"]),
    ("Six Primaries", 0, (0, 0, 0), [
        "57:0 76:255 95:0 114:255 133:0 152:255 171:0",
        "19:0 38:255 57:0 95:0 114:255 133:0 171:0 190:255 209:0",
        "0:255 19:0 133:0 152:255 171:0 190:255 209:0", "0:255", "0:255", "0:255"]),
    ("Three Solutions", 0, (0, 0, 0), [
        "0:255 21:0 48:255 76:0 227:0", "75:0 76:248 106:0 128:255 152:0",
        "0:0 151:0 152:254 182:0 208:255", "0:127", "0:127", "0:127"]),
    ("Subdued", 0, (0, 0, 0), [
        "0:0 16:119 50:0 79:172 95:112 114:208 145:0", "0:0 16:119 51:119 79:142 94:142 107:47 198:157",
        "0:201 23:0 34:0 51:178 117:0 151:178 193:0", "0:0", "0:0", "0:0"]),
    ("Gray", 0, (0, 0, 0), [
        "0:0 11:255", "0:0 11:255", "0:0 11:255", "0:193 136:139 149:0 214:70", "0:0",
        "11:155 83:8 214:89"]),
    ("Black and White", 1, (0, 127, 199), ["11:255", "11:255", "11:255", "11:0", "11:0", "11:0"]),
    ("Negative", 0, (255, 255, 255), [
        "0:0", "0:0", "0:0", "107:0 143:0 220:161", "0:0", "0:0 104:211 185:0"]),
]


def points(text):
    return [tuple(int(v) for v in p.split(":")) for p in text.split()]


def tdiv(a, b):
    """C integer division, truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def evaluate(pts, p):
    """The curve through the points, periodic with 228, at position p, from
    the neighbours on either side of p with rounding to nearest."""
    left = max((q for q in pts if q[0] < p), default=None)
    right = min((q for q in pts if q[0] >= p), default=None)
    if left is None:
        left = (pts[-1][0] - 228, pts[-1][1])
    if right is None:
        right = (pts[0][0] + 228, pts[0][1])
    (x0, y0), (x1, y1) = left, right
    e, t, d = x1 - x0, p - x0, y1 - y0
    h = tdiv(e, 2)
    if d > 0:
        return y0 + tdiv(d * t + h, e)
    return y0 - tdiv(h - d * t, e)


def preset_entries(stripes, curves):
    sets = [[points(c) for c in curves[:3]], [points(c) for c in curves[3:]]]
    out = []
    for p in range(228):
        s = sets[1] if stripes and p % 2 else sets[0]
        out.append(tuple(evaluate(c, p) for c in s))
    return out


def check_presets(path):
    with open(path) as f:
        lines = f.read().split("\n")
    bad = 0
    for n, (name, stripes, _, curves) in enumerate(PRESETS):
        ours = [tuple(int(v) for v in e.split(",")) for e in lines[n].split()]
        want = preset_entries(stripes, curves)
        for p, (a, b) in enumerate(zip(ours, want)):
            if a != b:
                print(f"{name} position {p}: program {a}, oracle {b}")
                bad += 1
        if len(ours) != 228:
            print(f"{name}: {len(ours)} entries")
            bad += 1
    return 1 if bad else 0


def read_kvp(path, show=True):
    data = open(path, "rb").read()
    root, zero = struct.unpack_from("<4sI", data, 0)
    assert root == b"PALT" and zero == 0, "not a palette file"
    pos = 8
    chunks = []
    while pos < len(data):
        tag, length = struct.unpack_from("<4si", data, pos)
        chunks.append((tag, data[pos + 8:pos + 8 + length]))
        pos += 8 + length
    assert pos == len(data), "chunk runs past the end"
    assert [t for t, _ in chunks] == [b"PLTT"], chunks
    c = chunks[0][1]
    version, cycling, stripes, scroll, backwards, speed, colours = struct.unpack_from("<iBiiBii", c, 0)
    at = struct.calcsize("<iBiiBii")
    fields = {"stripes": stripes, "curves": []}
    print = builtins.print if show else (lambda *a: None)
    print("size", len(data))
    print("version", version)
    print("cycling", cycling)
    print("stripes", stripes)
    print("scroll", scroll)
    print("backwards", backwards)
    print("speed", speed)
    for k in range(colours):
        print("colour", *c[at:at + 4])
        at += 4
    for _ in range(6):
        (count,) = struct.unpack_from("<h", c, at)
        at += 2
        pts = []
        for _ in range(count):
            pts.append("%d:%d" % struct.unpack_from("<hh", c, at))
            at += 4
        print("curve", " ".join(pts))
        fields["curves"].append(" ".join(pts))
    assert at == len(c), "bytes left in the chunk"
    return fields


def check_entries(kvp, path):
    fields = read_kvp(kvp, show=False)
    want = preset_entries(fields["stripes"], fields["curves"])
    ours = [tuple(int(v) for v in e.split(",")) for e in open(path).read().split()]
    bad = [p for p in range(228) if p >= len(ours) or ours[p] != want[p]]
    for p in bad[:10]:
        print(f"position {p}: program {ours[p] if p < len(ours) else None}, oracle {want[p]}")
    return 1 if bad or len(ours) != 228 else 0


if __name__ == "__main__":
    if sys.argv[1] == "presets":
        sys.exit(check_presets(sys.argv[2]))
    if sys.argv[1] == "entries":
        sys.exit(check_entries(sys.argv[2], sys.argv[3]))
    read_kvp(sys.argv[2])
