#!/usr/bin/env python3
"""Draws the program's icon at every pixel size from its one scalable source.

    python3 tools/make_icons.py [resources-folder]

The folder defaults to resources/ beside this tools/ folder. The source is
icons/hicolor/scalable/apps/io.github.stereoaim.stereoaim.svg in it, which
is also installed as the scalable icon. From it this writes, beside it in
the same icon theme tree, the PNG at 16, 24, 32, 48, 64, 128 and 256 px,
and icon.xpm, the window's own icon: the 32 px drawing, pixel for pixel.

The drawing is deterministic, so a rerun leaves the committed files as they
are unless the source or this script changed.

Only the part of SVG that the icon uses is read: rect, circle and line,
each filled or stroked with a flat #rrggbb colour, g with a clip-path, and
clipPath holding rects. Anything else stops the script, rather than being
drawn differently from what an SVG renderer would draw. As a renderer does,
each shape is anti-aliased by its coverage of a pixel (measured on a 16 x 16
grid of points) and blended over what lies beneath, in sRGB values.

Coordinates are user units of the 32 x 32 viewBox, origin at the top-left
corner, y growing downward; at n px one unit is n / 32 pixels.
"""

import math
import os
import struct
import sys
import zlib
import xml.etree.ElementTree as ElementTree

from make_glyphs import to_xpm

ICON_ID = "io.github.stereoaim.stereoaim"
SIZES = (16, 24, 32, 48, 64, 128, 256)
WINDOW_ICON_SIZE = 32
VIEW_SIZE = 32.0           # the viewBox is 0 0 32 32
SUBSAMPLES = 16            # per axis, for the coverage of edge pixels

SVG = "{http://www.w3.org/2000/svg}"


class SourceError(Exception):
    pass


# --- shapes, as signed distances (negative inside) --------------------------
#
# Each is an exact Euclidean distance, so it changes by at most the distance
# moved: a pixel whose centre lies farther outside (inside) than half the
# pixel's diagonal is wholly outside (inside), and only the pixels along an
# edge need their points counted.

class Box:
    """An axis-aligned rectangle."""

    def __init__(self, left, top, right, bottom):
        self.left, self.top, self.right, self.bottom = left, top, right, bottom
        self.bounds = (left, top, right, bottom)

    def distance(self, x, y):
        cx, cy = (self.left + self.right) / 2, (self.top + self.bottom) / 2
        dx = abs(x - cx) - (self.right - self.left) / 2
        dy = abs(y - cy) - (self.bottom - self.top) / 2
        outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
        return outside + min(max(dx, dy), 0.0)


class Disc:
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.bounds = (cx - r, cy - r, cx + r, cy + r)

    def distance(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r


class Ring:
    """The stroke of a circle: a band of the pen's width centred on it."""

    def __init__(self, cx, cy, r, pen):
        self.cx, self.cy, self.r, self.half = cx, cy, r, pen / 2
        outer = r + pen / 2
        self.bounds = (cx - outer, cy - outer, cx + outer, cy + outer)

    def distance(self, x, y):
        return abs(math.hypot(x - self.cx, y - self.cy) - self.r) - self.half


class Bar:
    """The stroke of a line with butt caps: a rectangle along the segment,
    the pen's width across it and no longer than it."""

    def __init__(self, x1, y1, x2, y2, pen):
        length = math.hypot(x2 - x1, y2 - y1)
        if length == 0:
            raise SourceError("a line of no length")
        self.cx, self.cy = (x1 + x2) / 2, (y1 + y2) / 2
        self.ux, self.uy = (x2 - x1) / length, (y2 - y1) / length
        self.half_length, self.half = length / 2, pen / 2
        # the corners' extent, widened by the pen across the segment
        wx, wy = abs(self.uy) * self.half, abs(self.ux) * self.half
        self.bounds = (min(x1, x2) - wx, min(y1, y2) - wy,
                       max(x1, x2) + wx, max(y1, y2) + wy)

    def distance(self, x, y):
        along = (x - self.cx) * self.ux + (y - self.cy) * self.uy
        across = -(x - self.cx) * self.uy + (y - self.cy) * self.ux
        dx = abs(along) - self.half_length
        dy = abs(across) - self.half
        outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
        return outside + min(max(dx, dy), 0.0)


# --- reading the source ------------------------------------------------------

def number(element, name, default=None):
    text = element.get(name)
    if text is None:
        if default is None:
            raise SourceError("<%s> lacks %s" % (local(element), name))
        return default
    try:
        return float(text)
    except ValueError:
        raise SourceError("<%s %s=%r> is not a plain number"
                          % (local(element), name, text)) from None


def colour(element, name):
    """The paint of fill or stroke: an (r, g, b) triple, or None for none."""
    default = "#000000" if name == "fill" else "none"
    text = element.get(name, default)
    if text == "none":
        return None
    if len(text) != 7 or text[0] != "#":
        raise SourceError("<%s %s=%r>: only #rrggbb colours are read"
                          % (local(element), name, text))
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def local(element):
    return element.tag.replace(SVG, "")


# Attributes that change nothing in what is drawn here.
IGNORED = {"id", "xmlns"}


def check_attributes(element, known):
    unknown = set(element.keys()) - set(known) - IGNORED
    if unknown:
        raise SourceError("<%s> has attributes this script does not draw: %s"
                          % (local(element), ", ".join(sorted(unknown))))


def read_clip(element):
    shapes = []
    for child in element:
        if local(child) != "rect":
            raise SourceError("a clipPath may hold only rects")
        check_attributes(child, ("x", "y", "width", "height"))
        x, y = number(child, "x", 0.0), number(child, "y", 0.0)
        shapes.append(Box(x, y, x + number(child, "width"),
                          y + number(child, "height")))
    if len(shapes) != 1:
        raise SourceError("a clipPath must hold one rect")
    return shapes[0]


def paints_of(element, clips):
    """The paint operations of one shape: (shape, colour, clips) each, the
    fill before the stroke."""
    kind = local(element)
    operations = []
    if kind == "rect":
        check_attributes(element, ("x", "y", "width", "height", "fill"))
        x, y = number(element, "x", 0.0), number(element, "y", 0.0)
        fill = colour(element, "fill")
        if fill is not None:
            operations.append((Box(x, y, x + number(element, "width"),
                                   y + number(element, "height")), fill))
    elif kind == "circle":
        check_attributes(element, ("cx", "cy", "r", "fill", "stroke",
                                   "stroke-width"))
        cx, cy, r = number(element, "cx"), number(element, "cy"), number(element, "r")
        fill, stroke = colour(element, "fill"), colour(element, "stroke")
        if fill is not None:
            operations.append((Disc(cx, cy, r), fill))
        if stroke is not None:
            operations.append((Ring(cx, cy, r, number(element, "stroke-width", 1.0)),
                               stroke))
    elif kind == "line":
        check_attributes(element, ("x1", "y1", "x2", "y2", "stroke",
                                   "stroke-width"))
        stroke = colour(element, "stroke")
        if stroke is not None:
            operations.append((Bar(number(element, "x1"), number(element, "y1"),
                                   number(element, "x2"), number(element, "y2"),
                                   number(element, "stroke-width", 1.0)),
                               stroke))
    else:
        raise SourceError("<%s> is not drawn by this script" % kind)
    return [(shape, paint, clips) for shape, paint in operations]


def read_source(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != SVG + "svg":
        raise SourceError("the source is not an SVG document")
    check_attributes(root, ("width", "height", "viewBox"))
    if root.get("viewBox", "").split() != ["0", "0", "32", "32"]:
        raise SourceError('the viewBox must be "0 0 32 32"')
    clip_paths = {}
    for defs in root.iter(SVG + "defs"):
        for clip in defs:
            if local(clip) != "clipPath":
                raise SourceError("defs may hold only clipPaths")
            clip_paths[clip.get("id")] = read_clip(clip)

    def clips_of(group):
        reference = group.get("clip-path")
        if reference is None:
            return []
        name = reference.removeprefix("url(#").removesuffix(")")
        if name not in clip_paths:
            raise SourceError("no clipPath %r" % reference)
        return [clip_paths[name]]

    operations = []
    for element in root:
        kind = local(element)
        if kind in ("title", "desc", "defs"):
            continue
        if kind == "g":
            check_attributes(element, ("clip-path",))
            clips = clips_of(element)
            for child in element:
                operations += paints_of(child, clips)
        else:
            operations += paints_of(element, [])
    return operations


# --- drawing -----------------------------------------------------------------

def coverage(shape, clips, x0, y0, pixel):
    """How much of the pixel whose top-left corner is (x0, y0), in units,
    the shape covers within its clips: 0 to 1."""
    cx, cy = x0 + pixel / 2, y0 + pixel / 2
    reach = pixel * math.sqrt(0.5)      # half the pixel's diagonal
    inside_all = True
    for area in [shape] + clips:
        d = area.distance(cx, cy)
        if d >= reach:
            return 0.0
        inside_all = inside_all and d <= -reach
    if inside_all:
        return 1.0
    step = pixel / SUBSAMPLES
    hits = 0
    for i in range(SUBSAMPLES):
        x = x0 + (i + 0.5) * step
        for j in range(SUBSAMPLES):
            y = y0 + (j + 0.5) * step
            if all(area.distance(x, y) < 0 for area in [shape] + clips):
                hits += 1
    return hits / (SUBSAMPLES * SUBSAMPLES)


def draw(operations, size):
    """The icon at size x size px as rows of (r, g, b), or an error where
    any pixel is not wholly covered."""
    pixel = VIEW_SIZE / size
    # premultiplied red, green, blue and alpha, 0 to 1
    canvas = [[[0.0, 0.0, 0.0, 0.0] for _ in range(size)] for _ in range(size)]
    for shape, paint, clips in operations:
        left, top, right, bottom = shape.bounds
        for clip in clips:
            left, top = max(left, clip.bounds[0]), max(top, clip.bounds[1])
            right, bottom = min(right, clip.bounds[2]), min(bottom, clip.bounds[3])
        first_column = max(0, math.floor(left / pixel))
        last_column = min(size - 1, math.ceil(right / pixel))
        first_row = max(0, math.floor(top / pixel))
        last_row = min(size - 1, math.ceil(bottom / pixel))
        rgb = [c / 255 for c in paint]
        for py in range(first_row, last_row + 1):
            row = canvas[py]
            for px in range(first_column, last_column + 1):
                a = coverage(shape, clips, px * pixel, py * pixel, pixel)
                if a == 0.0:
                    continue
                dst = row[px]
                for k in range(3):
                    dst[k] = rgb[k] * a + dst[k] * (1 - a)
                dst[3] = a + dst[3] * (1 - a)
    pixels = []
    for py, row in enumerate(canvas):
        out = []
        for px, (r, g, b, a) in enumerate(row):
            # The window's copy is an XPM, which has no partial
            # transparency; the sizes must show one picture, so none has.
            if a < 1.0 - 1e-9:
                raise SourceError("the drawing leaves pixel (%d, %d) at %d px "
                                  "see-through; the tile must cover it"
                                  % (px, py, size))
            out.append(tuple(math.floor(c * 255 + 0.5) for c in (r, g, b)))
        pixels.append(out)
    return pixels


# --- PNG output --------------------------------------------------------------

def to_png(pixels):
    """An 8-bit RGB PNG, no filtering, no metadata: the bytes depend only on
    the pixels (and on zlib's output for them)."""
    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body
                + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 2, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(c for colour in row for c in colour)
                   for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    resources = (sys.argv[1] if len(sys.argv) > 1
                 else os.path.join(here, os.pardir, "resources"))
    theme = os.path.join(resources, "icons", "hicolor")
    source = os.path.join(theme, "scalable", "apps", ICON_ID + ".svg")
    try:
        operations = read_source(source)
        drawings = {size: draw(operations, size) for size in SIZES}
    except SourceError as error:
        sys.exit("%s: %s" % (source, error))

    for size, pixels in drawings.items():
        folder = os.path.join(theme, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, ICON_ID + ".png"), "wb") as f:
            f.write(to_png(pixels))
    xpm = to_xpm("icon", [
        "Generated by tools/make_icons.py from",
        "icons/hicolor/scalable/apps/%s.svg; edit that, not this." % ICON_ID,
        "Window icon, %d x %d: the same pixels as the %d px PNG."
        % (WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, WINDOW_ICON_SIZE)],
        drawings[WINDOW_ICON_SIZE])
    with open(os.path.join(resources, "icon.xpm"), "w", encoding="ascii",
              newline="\n") as f:
        f.write(xpm)


if __name__ == "__main__":
    main()
