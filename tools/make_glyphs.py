#!/usr/bin/env python3
"""Draws the zoom glyphs and writes them as XPM.

    python3 tools/make_glyphs.py [output-folder]

The output folder defaults to resources/ beside this tools/ folder. The
output is deterministic, so a rerun leaves the committed files unchanged
unless this script changed.

zoom_in.xpm, zoom_out.xpm (24 x 24): a magnifying glass with a plus or a
minus in its lens. Pure white is the glyphs' see-through colour, so it is
used for the background only; every drawn pixel is at most (254, 254, 254).
The two glyphs are drawn by one routine and differ only in the vertical arm
of the plus.

Coordinates are in pixels, origin at the top-left corner, y growing
downward; pixel (x, y) covers the square [x, x + 1) x [y, y + 1).
"""

import math
import os
import sys

WHITE = (255, 255, 255)

# --- zoom glyphs ------------------------------------------------------------

GLYPH_SIZE = 24

# The glass: a disc 19 px across in the upper-left part of the square.
GLASS_CENTRE = (9.5, 9.5)
GLASS_RADIUS = 9.5
LENS_RADIUS = 6.6          # inner edge of the rim

# The handle: a thick segment from the rim's lower right towards the corner,
# ending short of it so that the corner pixel stays background.
HANDLE_FROM = (15.0, 15.0)
HANDLE_TO = (21.4, 21.4)
HANDLE_HALF_WIDTH = 1.9

# The sign: columns and rows 5 to 13, arms 3 px thick, centred on pixel 9.
SIGN_LOW, SIGN_HIGH = 5, 13
ARM_LOW, ARM_HIGH = 8, 10
OUTLINE = (75, 148, 218)

SUBSAMPLES = 8             # per axis, for the coverage of shape edges
MIN_COVERAGE = 0.2         # fainter edge pixels stay background


def lerp(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def rim_colour(x, y):
    """Gold, yellow at the top to orange-brown at the bottom, lighter along
    the middle of the rim so that it looks rounded."""
    cx, cy = GLASS_CENTRE
    vertical = (y - (cy - GLASS_RADIUS)) / (2 * GLASS_RADIUS)
    base = lerp((255, 226, 64), (176, 92, 18), vertical ** 1.2)
    r = math.hypot(x - cx, y - cy)
    middle = (LENS_RADIUS + GLASS_RADIUS) / 2
    half_thickness = (GLASS_RADIUS - LENS_RADIUS) / 2
    bulge = max(0.0, 1.0 - abs(r - middle) / half_thickness)
    light = math.cos(math.atan2(y - cy, x - cx) + 3 * math.pi / 4)
    base = lerp(base, (255, 250, 200), 0.25 * max(0.0, light))
    return lerp(base, (255, 246, 170), 0.45 * bulge * (1.0 - vertical))


def lens_colour(x, y):
    """White face shading to light grey towards the lower right."""
    cx, cy = GLASS_CENTRE
    t = ((x - cx) + (y - cy)) / (2 * LENS_RADIUS) + 0.5
    grey = lerp((254,), (196,), t * t)[0]
    return (grey, grey, grey)


def handle_colour(x, y):
    """Blue, light along the upper-right edge, dark along the lower-left."""
    (ax, ay), (bx, by) = HANDLE_FROM, HANDLE_TO
    length = math.hypot(bx - ax, by - ay)
    # signed distance across the handle, positive towards the upper right
    across = ((x - ax) * (by - ay) - (y - ay) * (bx - ax)) / length
    along = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length / length
    t = 0.5 - across / (2 * HANDLE_HALF_WIDTH)
    colour = lerp((110, 170, 246), (18, 52, 140), t)
    return lerp(colour, (12, 40, 110), 0.25 * along)


def distance_to_segment(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(1.0, max(0.0, t))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def glass_sample(x, y):
    """Colour of the glass at a point, or None where the background shows."""
    r = math.hypot(x - GLASS_CENTRE[0], y - GLASS_CENTRE[1])
    if r < LENS_RADIUS:
        return lens_colour(x, y)
    if r < GLASS_RADIUS:
        return rim_colour(x, y)
    if distance_to_segment(x, y, HANDLE_FROM, HANDLE_TO) < HANDLE_HALF_WIDTH:
        return handle_colour(x, y)
    return None


def glass_pixel(px, py):
    """Average of the pixel's subsamples; background where the glass covers
    too little of it."""
    total = [0.0, 0.0, 0.0]
    covered = 0
    for i in range(SUBSAMPLES):
        for j in range(SUBSAMPLES):
            colour = glass_sample(px + (i + 0.5) / SUBSAMPLES,
                                  py + (j + 0.5) / SUBSAMPLES)
            if colour is None:
                colour = WHITE
            else:
                covered += 1
            for k in range(3):
                total[k] += colour[k]
    if covered < MIN_COVERAGE * SUBSAMPLES * SUBSAMPLES:
        return WHITE
    colour = tuple(round(c / (SUBSAMPLES * SUBSAMPLES)) for c in total)
    # a drawn pixel must never be the see-through colour
    return (254, 254, 254) if colour == WHITE else colour


def sign_cells(with_vertical_arm):
    cells = {(x, y) for x in range(SIGN_LOW, SIGN_HIGH + 1)
             for y in range(ARM_LOW, ARM_HIGH + 1)}
    if with_vertical_arm:
        cells |= {(x, y) for x in range(ARM_LOW, ARM_HIGH + 1)
                  for y in range(SIGN_LOW, SIGN_HIGH + 1)}
    return cells


def core_colour(x, y):
    """White to pale cyan from the upper left to the lower right. Never
    grey, so it always differs from the lens face beneath it."""
    t = ((x - SIGN_LOW) + (y - SIGN_LOW)) / (2 * (SIGN_HIGH - SIGN_LOW))
    return tuple(round(c) for c in lerp((246, 252, 255), (178, 236, 250), t))


def draw_glyph(with_vertical_arm):
    pixels = [[glass_pixel(x, y) for x in range(GLYPH_SIZE)]
              for y in range(GLYPH_SIZE)]
    cells = sign_cells(with_vertical_arm)
    for (x, y) in cells:
        # a cell with a side on the sign's border is outline, the rest core
        inner = all(n in cells for n in
                    ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)))
        pixels[y][x] = core_colour(x, y) if inner else OUTLINE
    return pixels


def check_glyphs(plus, minus):
    corners = [(0, 0), (GLYPH_SIZE - 1, 0), (0, GLYPH_SIZE - 1),
               (GLYPH_SIZE - 1, GLYPH_SIZE - 1)]
    for picture in (plus, minus):
        assert all(picture[y][x] == WHITE for x, y in corners)
        assert all(picture[y][x] != OUTLINE
                   for y in range(GLYPH_SIZE) for x in range(GLYPH_SIZE)
                   if (x, y) not in sign_cells(True))
    differing = [(x, y) for y in range(GLYPH_SIZE) for x in range(GLYPH_SIZE)
                 if plus[y][x] != minus[y][x]]
    assert len(differing) == 24, len(differing)
    assert all(7 <= x <= 11 and 5 <= y <= 13 for x, y in differing)


# --- XPM output --------------------------------------------------------------

# Characters for colour codes: printable, no quote and no backslash.
CODE_CHARS = ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
              "0123456789#$%&*+-=@")


def to_xpm(name, comment, pixels):
    colours = []
    for row in pixels:
        for colour in row:
            if colour not in colours:
                colours.append(colour)
    # white first, with the most readable code, as it is the background
    colours.sort(key=lambda c: c != WHITE)
    width = 1 if len(colours) <= len(CODE_CHARS) else 2
    assert len(colours) <= len(CODE_CHARS) ** width

    def code(index):
        if width == 1:
            return "." if index == 0 else CODE_CHARS[index - 1]
        if index == 0:
            return ".."
        index -= 1
        return (CODE_CHARS[index // len(CODE_CHARS)]
                + CODE_CHARS[index % len(CODE_CHARS)])

    codes = {colour: code(i) for i, colour in enumerate(colours)}
    lines = ["/* XPM */"]
    lines += ["/* " + line + " */" for line in comment]
    lines.append("static const char *const %s_xpm[] = {" % name)
    body = ['"%d %d %d %d"' % (len(pixels[0]), len(pixels), len(colours),
                               width)]
    body += ['"%s c #%02X%02X%02X"' % ((codes[c],) + c) for c in colours]
    body += ['"%s"' % "".join(codes[c] for c in row) for row in pixels]
    lines.append(",\n".join(body))
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = (sys.argv[1] if len(sys.argv) > 1
           else os.path.join(here, os.pardir, "resources"))
    plus = draw_glyph(with_vertical_arm=True)
    minus = draw_glyph(with_vertical_arm=False)
    check_glyphs(plus, minus)
    generated = "Generated by tools/make_glyphs.py; edit that, not this."
    files = {
        "zoom_in.xpm": to_xpm("zoom_in", [
            generated, "Zoom-in glyph, 24 x 24; pure white is see-through."],
            plus),
        "zoom_out.xpm": to_xpm("zoom_out", [
            generated, "Zoom-out glyph, 24 x 24; pure white is see-through."],
            minus),
    }
    for name, text in files.items():
        with open(os.path.join(out, name), "w", encoding="ascii",
                  newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
