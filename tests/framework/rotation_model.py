#!/usr/bin/env python3
"""The rotation blit written out step by step in integers, compared with
RotateInto (through RotationDump.cpp) and with the exact rotation.

Usage: ninja -C build rotation_dump
       rotation_model.py build/bin/rotation_dump [width height]
For each angle it prints how many pixels differ from the step-by-step
model and the largest and mean distance, in pixels, between the source
pixel each shows and the exact source of its centre, for both.
"""
import math, sys
ONE = 65536
def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q
def rotate_into(W, H, cx, cy, a):
    c, s = math.cos(a), math.sin(a)
    def rot(x, y):
        return (math.floor((x-cx)*c - (y-cy)*s + cx + 0.5), math.floor((x-cx)*s + (y-cy)*c + cy + 0.5))
    return affine(W, H, rot(0,0), rot(W,0), rot(0,H), rot(W,H))
def affine(W, H, tl, tr, bl, br):
    dst = [[None]*W for _ in range(H)]  # None = cleared (black)
    corner = [tl, tr, br, bl]
    src = [(0,0),(W,0),(W,H),(0,H)]
    if all(corner[i] == (src[i][0]+tl[0], src[i][1]+tl[1]) for i in range(4)):
        for y in range(H):
            for x in range(W):
                sx, sy = x - tl[0], y - tl[1]
                if 0 <= sx < W and 0 <= sy < H: dst[y][x] = (sx, sy)
        return dst
    top = 0
    for i in range(1,4):
        if corner[i][1] < corner[top][1]: top = i
    opp, nxt, prv = (top+2)%4, (top+1)%4, (top+3)%4
    if corner[opp][1] >= corner[nxt][1] and corner[opp][1] >= corner[prv][1]:
        nearer = prv if corner[prv][0] < corner[nxt][0] else nxt
        farther = prv if nearer == nxt else nxt
        left = [top, nearer, opp]; right = [top, farther, opp]
    else:
        lowest = 0
        for i in range(1,4):
            if corner[i][1] > corner[lowest][1]: lowest = i
        left = [top, lowest]; right = [top, nxt, opp, lowest]
    li = ri = 0
    leftX = rightX = corner[top][0]*ONE
    u, v = src[top][0]*ONE, src[top][1]*ONE
    k = corner[top][1]
    have = False; du = dv = 0
    while li < len(left)-1 and ri < len(right)-1:
        lc, ln = corner[left[li]], corner[left[li+1]]
        rc, rn = corner[right[ri]], corner[right[ri+1]]
        if k == ln[1]:
            li += 1; leftX = ln[0]*ONE; u = src[left[li]][0]*ONE; v = src[left[li]][1]*ONE; continue
        if k == rn[1]:
            ri += 1; rightX = rn[0]*ONE; continue
        ls, lns = src[left[li]], src[left[li+1]]
        lrows = ln[1]-lc[1]
        durow = cdiv((lns[0]-ls[0])*ONE, lrows); dvrow = cdiv((lns[1]-ls[1])*ONE, lrows)
        lxrow = cdiv((ln[0]-lc[0])*ONE, lrows)
        rrows = rn[1]-rc[1]
        rxrow = cdiv((rn[0]-rc[0])*ONE, rrows)
        if not have:
            have = True
            rs, rns = src[right[ri]], src[right[ri+1]]
            width = ((rc[0]-lc[0])*ONE - lxrow + rxrow) / ONE
            du = int(((rs[0]-ls[0])*ONE - durow + cdiv((rns[0]-rs[0])*ONE, rrows)) / width)
            dv = int(((rs[1]-ls[1])*ONE - dvrow + cdiv((rns[1]-rs[1])*ONE, rrows)) / width)
        if dvrow < 0: v -= 1
        if durow < 0: u -= 1
        end = min(ln[1], rn[1])
        while k < end:
            if 0 <= k < H: scan(dst, W, H, cdiv(leftX, ONE), cdiv(rightX, ONE), k, u, v, du, dv)
            k += 1; leftX += lxrow; rightX += rxrow; u += durow; v += dvrow
        if v < 0: v = 0
        if u < 0: u = 0
    return dst
def scan(dst, W, H, xl, xr, row, u, v, du, dv):
    if du < 0: u -= 1
    if dv < 0: v -= 1
    if xl < xr and xl < 0: u -= xl*du; v -= xl*dv
    u = (u & ~(ONE-1)) if du >= 0 else (u | (ONE-1))
    v = (v & ~(ONE-1)) if dv >= 0 else (v | (ONE-1))
    xl = min(xl, W); xr = min(xr, W)
    start = max(xl, 0); end = xr
    if du < 0: end = min(end, start - cdiv(u, du) + 1)
    if du > 0: end = min(end, start + cdiv(W*ONE - u - 1, du) + 1)
    if dv < 0: end = min(end, start - cdiv(v, dv) + 1)
    if dv > 0: end = min(end, start + cdiv(H*ONE - v - 1, dv) + 1)
    for x in range(start, end):
        sx, sy = cdiv(u, ONE), cdiv(v, ONE)
        dst[row][x] = (sx, sy) if (0 <= sx < W and 0 <= sy < H) else 'out'
        u += du; v += dv
    for x in range(max(end,0), W): dst[row][x] = None
    for x in range(0, max(xl,0)): dst[row][x] = None
def error_stats(dst, W, H, cx, cy, a):
    # the exact source of destination pixel centre (x+.5,y+.5) under rotation by a about (cx,cy)
    c, s = math.cos(a), math.sin(a)
    worst = 0; total = 0; n = 0
    for y in range(H):
        for x in range(W):
            p = dst[y][x]
            if p is None or p == 'out': continue
            px, py = x+0.5-cx, y+0.5-cy
            ex = px*c + py*s + cx; ey = -px*s + py*c + cy
            d = max(abs(p[0]+0.5-ex), abs(p[1]+0.5-ey))
            worst = max(worst, d); total += d; n += 1
    return worst, total/max(n,1), n
def main():
    import subprocess
    dump = sys.argv[1]
    W = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    H = int(sys.argv[3]) if len(sys.argv) > 3 else 48
    for a in [0.01, 0.3, -1.0, 0.7, 2.5, -0.3, math.pi / 2]:
        text = subprocess.run([dump, str(W), str(H), repr(a)], capture_output=True, text=True,
                              check=True).stdout
        ours = [[None if t == '-' else tuple(map(int, t.split(','))) for t in line.split()]
                for line in text.splitlines()]
        ref = rotate_into(W, H, W * 0.5, H * 0.5, a)
        ref = [[None if p == 'out' else p for p in row] for row in ref]
        differing = sum(ours[y][x] != ref[y][x] for y in range(H) for x in range(W))
        o = error_stats(ours, W, H, W * 0.5, H * 0.5, a)
        m = error_stats(ref, W, H, W * 0.5, H * 0.5, a)
        print(f"angle {a:+.4f}: {differing} pixels differ from the model; "
              f"ours worst {o[0]:.2f} mean {o[1]:.2f}; model worst {m[0]:.2f} mean {m[1]:.2f}")

if __name__ == '__main__':
    main()
