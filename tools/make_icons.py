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
drawn differently from what an SVG renderer would draw.

The icon is flat: a white ground with strokes in two colours, and every
size holds those colours and no other. So the source asks renderers for
crisp edges (shape-rendering="crispEdges"), and this script draws it so:
a pixel takes a shape's colour when the shape covers more than half of it
(coverage measured on a 16 x 16 grid of points), else keeps what lies
beneath. Exactly half is not enough, or a ring whose outermost point
touches the middle of a pixel would stick out there by a lone pixel.
Each stroke's width is rounded to a whole number of pixels, at least one,
so that the thin ones stay lines at 16 and 24 px and keep one width along
their length; the script stops if a stroke, drawn alone, falls apart at
any size all the same.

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


def fit_pen(pen, pixel):
    """A pen's width in units, rounded to a whole number of pixels and at
    least one, where one pixel is pixel units."""
    return max(1, math.floor(pen / pixel + 0.5)) * pixel


def paints_of(element, clips):
    """The paint operations of one shape, the fill before the stroke:
    (shape, colour, clips) each, where shape makes the shape to draw from
    the size of a pixel, in units, at the size being drawn."""
    kind = local(element)
    operations = []
    if kind == "rect":
        check_attributes(element, ("x", "y", "width", "height", "fill"))
        x, y = number(element, "x", 0.0), number(element, "y", 0.0)
        fill = colour(element, "fill")
        if fill is not None:
            box = Box(x, y, x + number(element, "width"),
                      y + number(element, "height"))
            operations.append((lambda pixel: box, fill))
    elif kind == "circle":
        check_attributes(element, ("cx", "cy", "r", "fill", "stroke",
                                   "stroke-width"))
        cx, cy, r = number(element, "cx"), number(element, "cy"), number(element, "r")
        fill, stroke = colour(element, "fill"), colour(element, "stroke")
        pen = number(element, "stroke-width", 1.0)
        if fill is not None:
            operations.append((lambda pixel: Disc(cx, cy, r), fill))
        if stroke is not None:
            operations.append(
                (lambda pixel: Ring(cx, cy, r, fit_pen(pen, pixel)), stroke))
    elif kind == "line":
        check_attributes(element, ("x1", "y1", "x2", "y2", "stroke",
                                   "stroke-width"))
        stroke = colour(element, "stroke")
        ends = tuple(number(element, name)
                     for name in ("x1", "y1", "x2", "y2"))
        pen = number(element, "stroke-width", 1.0)
        if stroke is not None:
            operations.append((lambda pixel: Bar(*ends, fit_pen(pen, pixel)),
                               stroke))
    else:
        raise SourceError("<%s> is not drawn by this script" % kind)
    return [(shape, paint, clips) for shape, paint in operations]


def read_source(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != SVG + "svg":
        raise SourceError("the source is not an SVG document")
    check_attributes(root, ("width", "height", "viewBox", "shape-rendering"))
    if root.get("viewBox", "").split() != ["0", "0", "32", "32"]:
        raise SourceError('the viewBox must be "0 0 32 32"')
    if root.get("shape-rendering") != "crispEdges":
        raise SourceError('the svg must ask for shape-rendering="crispEdges", '
                          "as this script draws it")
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

def covers_most(areas, x0, y0, pixel):
    """Whether the part common to all the areas covers more than half of the
    pixel whose top-left corner is (x0, y0), in units."""
    cx, cy = x0 + pixel / 2, y0 + pixel / 2
    reach = pixel * math.sqrt(0.5)      # half the pixel's diagonal
    inside_all = True
    for area in areas:
        d = area.distance(cx, cy)
        if d >= reach:
            return False
        inside_all = inside_all and d <= -reach
    if inside_all:
        return True
    step = pixel / SUBSAMPLES
    hits = 0
    for i in range(SUBSAMPLES):
        x = x0 + (i + 0.5) * step
        for j in range(SUBSAMPLES):
            y = y0 + (j + 0.5) * step
            if all(area.distance(x, y) < 0 for area in areas):
                hits += 1
    return 2 * hits > SUBSAMPLES * SUBSAMPLES


def cells(shape, clips, size):
    """The pixels, as (column, row), that the shape within its clips takes
    at size x size px."""
    pixel = VIEW_SIZE / size
    left, top, right, bottom = shape.bounds
    for clip in clips:
        left, top = max(left, clip.bounds[0]), max(top, clip.bounds[1])
        right, bottom = min(right, clip.bounds[2]), min(bottom, clip.bounds[3])
    taken = set()
    for py in range(max(0, math.floor(top / pixel)),
                    min(size - 1, math.ceil(bottom / pixel)) + 1):
        for px in range(max(0, math.floor(left / pixel)),
                        min(size - 1, math.ceil(right / pixel)) + 1):
            if covers_most([shape] + clips, px * pixel, py * pixel, pixel):
                taken.add((px, py))
    return taken


def pieces(taken):
    """How many pieces the pixels make, a pixel joining those it touches at
    a side or a corner."""
    unseen, count = set(taken), 0
    while unseen:
        count += 1
        stack = [unseen.pop()]
        while stack:
            x, y = stack.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if (x + dx, y + dy) in unseen:
                        unseen.remove((x + dx, y + dy))
                        stack.append((x + dx, y + dy))
    return count


def encloses(taken, centre, size):
    """Whether the pixels close a loop around the centre pixel: the ground
    within cannot reach the edge through a side of a pixel."""
    if centre in taken:
        return False
    seen, stack = {centre}, [centre]
    while stack:
        x, y = stack.pop()
        if x in (0, size - 1) or y in (0, size - 1):
            return False
        for step in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if step not in taken and step not in seen:
                seen.add(step)
                stack.append(step)
    return True


def check_stroke(shape, taken, size):
    """Stops the script if a stroke, drawn alone as the pixels taken, breaks
    up: a line must be one piece, a ring one piece closed around its
    centre."""
    what = "the %s within %s" % (type(shape).__name__.lower(),
                                 ", ".join("%g" % b for b in shape.bounds))
    count = pieces(taken)
    if count != 1:
        raise SourceError("%s falls into %d pieces at %d px"
                          % (what, count, size))
    if isinstance(shape, Ring):
        pixel = VIEW_SIZE / size
        centre = (math.floor(shape.cx / pixel), math.floor(shape.cy / pixel))
        if not encloses(taken, centre, size):
            raise SourceError("%s does not close at %d px" % (what, size))


def draw(operations, size):
    """The icon at size x size px as rows of (r, g, b), or an error where
    a stroke breaks up or a pixel is left undrawn."""
    pixel = VIEW_SIZE / size
    canvas = [[None] * size for _ in range(size)]
    for make, paint, clips in operations:
        shape = make(pixel)
        taken = cells(shape, clips, size)
        if isinstance(shape, (Ring, Bar)) and not clips:
            check_stroke(shape, taken, size)
        for px, py in taken:
            canvas[py][px] = paint
    for py, row in enumerate(canvas):
        for px, paint in enumerate(row):
            # The window's copy is an XPM, which has no partial
            # transparency; the sizes must show one picture, so none has.
            if paint is None:
                raise SourceError("the drawing leaves pixel (%d, %d) at %d px "
                                  "see-through; the ground must cover it"
                                  % (px, py, size))
    return canvas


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
