#!/usr/bin/env python3
"""Draws the programs' icons: app/shell/icons/kelvane.svg for the explorer,
player/icons/reelplay.svg for the movie player, and the PNG sizes beside each.

The explorer's icon is the silhouette of the classic set (its main cardioid,
the largest bulbs and the antenna) glowing on a dark rounded square. The
player's is the same picture as a frame of film, with perforated bands along
its top and bottom and a play button in its lower right corner. One
description of the shapes below feeds both the SVGs and the PNGs, which are
drawn four times larger with Pillow and scaled down, so the two never
disagree.

Run from anywhere: scripts/make_icons.py (needs Pillow, python3-pil).
"""

import cmath
import math
import os

from PIL import Image, ImageDraw

SIZE = 256  # the design grid, in pixels
PNG_SIZES = (16, 24, 32, 48, 64, 128, 256)
SUPERSAMPLE = 4

# The plane's point CENTRE lands in the middle; SCALE pixels per unit.
CENTRE = (-0.80, 0.0)
SCALE = 82.0

BACKGROUND_INNER = (52, 62, 140)
BACKGROUND_OUTER = (10, 16, 46)
CORNER_RADIUS = 52
INSET = 8
GLOWS = (  # (stroke width in pixels, colour, opacity), outermost first
    (22, (255, 120, 30), 0.30),
    (11, (255, 190, 60), 0.65),
    (4, (255, 245, 200), 0.95),
)
INTERIOR = (6, 6, 12)

# Bulbs of the set as (centre, radius) in the plane: the period-2 disc, the
# period-3 and period-4 bulbs on the cardioid and the period-4 disc beyond
# the period-2 one.
BULBS = (
    (complex(-1.0, 0.0), 0.25),
    (complex(-0.1226, 0.7449), 0.0945),
    (complex(-0.1226, -0.7449), 0.0945),
    (complex(0.2822, 0.5301), 0.044),
    (complex(0.2822, -0.5301), 0.044),
    (complex(-1.3107, 0.0), 0.0585),
)
ANTENNA = (complex(-1.369, 0.0), complex(-2.0, 0.0))
ANTENNA_WIDTH = 2.0  # pixels of the design grid

# The player's film: a band of FILM_BAND pixels along the top and the bottom
# of the square with PERFORATIONS holes each, and the play button.
FILM_BAND = 30
FILM = (14, 14, 20)
PERFORATIONS = 6
HOLE = (22, 14, 4)  # width, height, corner radius
HOLE_COLOUR = (225, 225, 235)
BUTTON_CENTRE = (192, 186)
BUTTON_RADIUS = 38
BUTTON = (250, 250, 250)
TRIANGLE = ((-13, -20), (-13, 20), (22, 0))  # around the button's centre
TRIANGLE_COLOUR = (40, 52, 140)


def film_holes():
    """The perforations as (x, y, w, h) boxes, top band then bottom band."""
    w, h, _ = HOLE
    inner = SIZE - 2 * INSET
    step = inner / PERFORATIONS
    boxes = []
    for band_top in (INSET, SIZE - INSET - FILM_BAND):
        y = band_top + (FILM_BAND - h) / 2
        for k in range(PERFORATIONS):
            x = INSET + step * (k + 0.5) - w / 2
            boxes.append((x, y, w, h))
    return boxes


def triangle_points():
    cx, cy = BUTTON_CENTRE
    return [(cx + dx, cy + dy) for dx, dy in TRIANGLE]


def to_pixel(z):
    return (SIZE / 2 + (z.real - CENTRE[0]) * SCALE, SIZE / 2 - (z.imag - CENTRE[1]) * SCALE)


def cardioid(points=240):
    """The main cardioid's boundary, e^{it}/2 - e^{2it}/4."""
    result = []
    for k in range(points):
        t = 2 * math.pi * k / points
        z = cmath.exp(1j * t) / 2 - cmath.exp(2j * t) / 4
        result.append(to_pixel(z))
    return result


def film_svg():
    side = SIZE - 2 * INSET

    def number(v):
        return f"{v:.2f}".rstrip("0").rstrip(".")

    def rgb(colour):
        return "#{:02x}{:02x}{:02x}".format(*colour)

    parts = [f'  <g fill="{rgb(FILM)}" clip-path="url(#square)">',
             f'    <rect x="{INSET}" y="{INSET}" width="{side}" height="{FILM_BAND}"/>',
             f'    <rect x="{INSET}" y="{SIZE - INSET - FILM_BAND}" width="{side}" '
             f'height="{FILM_BAND}"/>', '  </g>', f'  <g fill="{rgb(HOLE_COLOUR)}">']
    for x, y, w, h in film_holes():
        parts.append(f'    <rect x="{number(x)}" y="{number(y)}" width="{w}" height="{h}" '
                     f'rx="{HOLE[2]}"/>')
    parts.append('  </g>')
    cx, cy = BUTTON_CENTRE
    parts.append(f'  <circle cx="{cx}" cy="{cy}" r="{BUTTON_RADIUS}" fill="{rgb(BUTTON)}"/>')
    points = " ".join(f"{number(x)},{number(y)}" for x, y in triangle_points())
    parts.append(f'  <polygon points="{points}" fill="{rgb(TRIANGLE_COLOUR)}"/>')
    return "\n".join(parts) + "\n"


def svg_text(player=False):
    def number(v):
        return f"{v:.2f}".rstrip("0").rstrip(".")

    def rgb(colour):
        return "#{:02x}{:02x}{:02x}".format(*colour)

    outline = " ".join(f"{number(x)},{number(y)}" for x, y in cardioid())
    shapes = [f'<polygon points="{outline}"/>']
    for centre, radius in BULBS:
        x, y = to_pixel(centre)
        shapes.append(f'<circle cx="{number(x)}" cy="{number(y)}" r="{number(radius * SCALE)}"/>')
    (x1, y1), (x2, y2) = (to_pixel(z) for z in ANTENNA)

    def antenna(colour, width):
        return (f'<line x1="{number(x1)}" y1="{number(y1)}" x2="{number(x2)}" y2="{number(y2)}" '
                f'stroke="{rgb(colour)}" stroke-width="{number(width)}" stroke-linecap="round"/>')

    body = "\n    ".join(shapes)
    layers = []
    # A stroke centred on the outline and the fill beneath it: the shape grown
    # by half the stroke's width, as the PNGs draw it.
    for width, colour, opacity in GLOWS:
        layers.append(f'  <g fill="{rgb(colour)}" stroke="{rgb(colour)}" stroke-width="{width}" '
                      f'stroke-linejoin="round" opacity="{opacity}">\n    {body}\n    '
                      f'{antenna(colour, ANTENNA_WIDTH + width)}\n  </g>')
    layers.append(f'  <g fill="{rgb(INTERIOR)}">\n    {body}\n    '
                  f'{antenna(INTERIOR, ANTENNA_WIDTH)}\n  </g>')
    side = SIZE - 2 * INSET
    clip = (f'    <clipPath id="square">\n      <rect x="{INSET}" y="{INSET}" width="{side}" '
            f'height="{side}" rx="{CORNER_RADIUS}"/>\n    </clipPath>\n')
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Drawn by scripts/make_icons.py; edit the script, not this file. -->
<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
  <defs>
    <radialGradient id="sky" cx="50%" cy="45%" r="70%">
      <stop offset="0" stop-color="{rgb(BACKGROUND_INNER)}"/>
      <stop offset="1" stop-color="{rgb(BACKGROUND_OUTER)}"/>
    </radialGradient>
{clip if player else ""}  </defs>
  <rect x="{INSET}" y="{INSET}" width="{side}" height="{side}" rx="{CORNER_RADIUS}" fill="url(#sky)"/>
{chr(10).join(layers)}
{film_svg() if player else ""}</svg>
"""


def draw_silhouette(mask, scale, grow):
    """Fills the set's silhouette, grown by `grow` design pixels, into mask."""
    draw = ImageDraw.Draw(mask)
    outline = [(x * scale, y * scale) for x, y in cardioid()]
    draw.polygon(outline, fill=255)
    if grow > 0:
        draw.line(outline + outline[:1], fill=255, width=max(1, round(2 * grow * scale)),
                  joint="curve")
        for x, y in outline:
            r = grow * scale
            draw.ellipse((x - r, y - r, x + r, y + r), fill=255)
    for centre, radius in BULBS:
        x, y = to_pixel(centre)
        r = (radius * SCALE + grow) * scale
        draw.ellipse((x * scale - r, y * scale - r, x * scale + r, y * scale + r), fill=255)
    (x1, y1), (x2, y2) = (to_pixel(z) for z in ANTENNA)
    half = (ANTENNA_WIDTH / 2 + grow) * scale
    draw.line((x1 * scale, y1 * scale, x2 * scale, y2 * scale), fill=255,
              width=max(1, round(2 * half)))
    for x, y in ((x1, y1), (x2, y2)):
        draw.ellipse((x * scale - half, y * scale - half, x * scale + half, y * scale + half),
                     fill=255)


def draw_film(picture, scale):
    """The player's film bands, perforations and play button over picture."""
    draw = ImageDraw.Draw(picture)
    side_right = (SIZE - INSET) * scale - 1
    for band_top in (INSET, SIZE - INSET - FILM_BAND):
        draw.rectangle((INSET * scale, band_top * scale, side_right,
                        (band_top + FILM_BAND) * scale - 1), fill=FILM)
    for x, y, w, h in film_holes():
        draw.rounded_rectangle((x * scale, y * scale, (x + w) * scale - 1, (y + h) * scale - 1),
                               radius=HOLE[2] * scale, fill=HOLE_COLOUR)
    cx, cy = BUTTON_CENTRE
    r = BUTTON_RADIUS
    draw.ellipse(((cx - r) * scale, (cy - r) * scale, (cx + r) * scale, (cy + r) * scale),
                 fill=BUTTON)
    draw.polygon([(x * scale, y * scale) for x, y in triangle_points()], fill=TRIANGLE_COLOUR)


def render(size, player=False):
    big = size * SUPERSAMPLE
    scale = big / SIZE
    # The background: a radial blend of two colours inside the rounded square.
    gradient = Image.radial_gradient("L").resize((big, big))
    # radial_gradient is 0 in the middle; stretch it so the outer colour is
    # reached near the corners, with the centre a little above the middle.
    gradient = gradient.transform((big, big), Image.AFFINE,
                                  (0.72, 0, 0.14 * big, 0, 0.72, 0.1 * big))
    picture = Image.composite(Image.new("RGB", (big, big), BACKGROUND_OUTER),
                              Image.new("RGB", (big, big), BACKGROUND_INNER), gradient)
    for width, colour, opacity in GLOWS:
        glow = Image.new("L", (big, big), 0)
        draw_silhouette(glow, scale, width / 2)
        glow = glow.point(lambda v, o=opacity: round(v * o))
        picture = Image.composite(Image.new("RGB", (big, big), colour), picture, glow)
    interior = Image.new("L", (big, big), 0)
    draw_silhouette(interior, scale, 0)
    picture = Image.composite(Image.new("RGB", (big, big), INTERIOR), picture, interior)
    if player:
        draw_film(picture, scale)

    square = Image.new("L", (big, big), 0)
    ImageDraw.Draw(square).rounded_rectangle(
        (INSET * scale, INSET * scale, (SIZE - INSET) * scale - 1, (SIZE - INSET) * scale - 1),
        radius=CORNER_RADIUS * scale, fill=255)
    icon = picture.convert("RGBA")
    icon.putalpha(square)
    return icon.resize((size, size), Image.LANCZOS)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    for name, folder, player in (("kelvane", os.path.join("app", "shell"), False), ("reelplay", "player", True)):
        icons = os.path.join(root, folder, "icons")
        os.makedirs(icons, exist_ok=True)
        with open(os.path.join(icons, f"{name}.svg"), "w", encoding="utf-8") as out:
            out.write(svg_text(player))
        for size in PNG_SIZES:
            render(size, player).save(os.path.join(icons, f"{name}-{size}.png"), optimize=True)


if __name__ == "__main__":
    main()
