#!/usr/bin/env python3
"""Draws the splash picture and the tip-of-the-day picture of the explorer:
app/tools/pictures/splash.png (520 x 317) and app/tools/pictures/tip.png
(40 x 53).

The splash is a view into the valley between the main cardioid and the
period-2 bulb of the classic set, coloured by smoothed escape counts on a
blue-to-gold ramp, with the program's name in the upper left; the program
writes the version itself in its lower left, so the bottom stays dark. The
tip picture is a small lit lamp. Both are drawn here and nowhere else.

Run from anywhere: scripts/make_splash.py (needs Pillow, python3-pil).
"""

import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "app", "tools", "pictures")

WIDTH, HEIGHT = 520, 317
CENTRE = (-0.7453, 0.1127)
SPAN = 0.030  # of the plane across the picture's width
LIMIT = 600
SUPERSAMPLE = 2

RAMP = (  # (position 0..1, colour)
    (0.00, (4, 6, 28)),
    (0.25, (22, 40, 120)),
    (0.50, (70, 120, 220)),
    (0.70, (250, 240, 200)),
    (0.85, (255, 180, 50)),
    (1.00, (120, 30, 10)),
)
INTERIOR = (2, 2, 10)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def ramp(t):
    t = t % 1.0
    for (p0, c0), (p1, c1) in zip(RAMP, RAMP[1:]):
        if t <= p1:
            f = (t - p0) / (p1 - p0)
            return tuple(round(a + (b - a) * f) for a, b in zip(c0, c1))
    return RAMP[-1][1]


def escape(c):
    z = 0j
    for n in range(LIMIT):
        z = z * z + c
        r = z.real * z.real + z.imag * z.imag
        if r > 1e6:
            return n + 1 - math.log2(math.log(r) / 2)
    return None


def splash():
    w, h = WIDTH * SUPERSAMPLE, HEIGHT * SUPERSAMPLE
    step = SPAN / w
    image = Image.new("RGB", (w, h))
    pixels = image.load()
    for y in range(h):
        for x in range(w):
            c = complex(CENTRE[0] + (x - w / 2) * step, CENTRE[1] - (y - h / 2) * step)
            n = escape(c)
            pixels[x, y] = INTERIOR if n is None else ramp(max(math.sqrt(n) / 7.0 - 0.55, 0.0))
    image = image.resize((WIDTH, HEIGHT), Image.LANCZOS)
    # The version text sits on the lower left: darken that corner gently.
    shade = Image.new("L", (WIDTH, HEIGHT), 0)
    ImageDraw.Draw(shade).rectangle((0, HEIGHT - 70, 260, HEIGHT), fill=150)
    shade = shade.filter(ImageFilter.GaussianBlur(24))
    image = Image.composite(Image.new("RGB", image.size, (0, 0, 0)), image, shade)
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(FONT, 44)
    for dx, dy, colour in ((2, 2, (0, 0, 0)), (0, 0, (255, 255, 255))):
        draw.text((18 + dx, 14 + dy), "Kel Vane", font=font, fill=colour)
    return image


def tip():
    image = Image.new("RGB", (40 * 4, 53 * 4), (255, 255, 255))
    draw = ImageDraw.Draw(image)
    # Glow, glass, filament and screw base of a small lamp.
    draw.ellipse((20, 8, 140, 128), fill=(255, 244, 190))
    draw.ellipse((36, 24, 124, 112), fill=(255, 214, 70), outline=(150, 110, 20), width=6)
    draw.polygon(((56, 104), (104, 104), (96, 150), (64, 150)), fill=(255, 214, 70),
                 outline=(150, 110, 20))
    draw.line(((66, 80), (74, 62), (80, 80), (86, 62), (94, 80)), fill=(170, 80, 10), width=6)
    for k in range(4):
        y = 150 + k * 14
        draw.rounded_rectangle((58, y, 102, y + 10), radius=4, fill=(120, 124, 140))
    draw.polygon(((68, 206), (92, 206), (84, 212), (76, 212)), fill=(80, 80, 90))
    return image.resize((40, 53), Image.LANCZOS)


def main():
    os.makedirs(OUT, exist_ok=True)
    splash().save(os.path.join(OUT, "splash.png"), optimize=True)
    tip().save(os.path.join(OUT, "tip.png"), optimize=True)


if __name__ == "__main__":
    main()
