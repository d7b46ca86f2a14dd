#!/usr/bin/env python3
"""Finds the client area in a screenshot of the window and tells which rotation of the colour
ring it shows.

Images are raw 8-bit RGB, top row first (ImageMagick's rgb: format). The ring file is the
snapshot tool's GIF of a small figure, coalesced: frame k is the figure after k ticks.

  locate --ring FILE --image FILE --image-size WxH
      Prints "X Y W H": the client's rectangle in the image. The client is the rectangle around
      the image's middle whose pels are all ring colours or the window colour; the frame's
      borders and header bar are theme colours, which end the runs. --bits N (locate and match)
      compares only the top N bits of each primary, for displays of fewer bits.
  match --snapshot TOOL --work DIR --ring FILE --ring-size WxH --size WxH --image FILE
        --image-size WxH --rect X,Y [--exclude X,Y,W,H]
      Prints k when the image's pels at the rectangle (X, Y, size) equal the snapshot tool's
      picture of the figure at that size after k ticks, leaving out the excluded rectangle (in
      image coordinates). Otherwise exits 1 and says what differs. The pictures are kept in DIR.
  overlay (the options of match, without --exclude)
      Prints "k W H" when the image shows the figure after k ticks everywhere but a W x H box in
      the client's bottom-left corner, which holds a line of white text on black (the display
      hack's frame rate). Otherwise exits 1 and says what differs.
  text --reference FILE --reference-size WxH --image FILE --image-size WxH
      The reference is a box showing only the expected start of a text. Exits 0 when the image
      shows that line of text with nothing before it on its line, else 1.
"""

import argparse
import collections
import os
import subprocess
import sys

WINDOW_COLOUR = b"\xff\xff\xff"


def size_arg(text):
    w, h = text.lower().split("x")
    return int(w), int(h)


def ints_arg(text):
    return tuple(int(v) for v in text.split(","))


# With --bits N, every byte keeps only its top N bits, on both sides of a compare: a display of
# N bits a primary (16-bit colour: 5 or 6) shows each colour as that part of it.
KEEP = None


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.translate(KEEP) if KEEP else data


def window_colour():
    return WINDOW_COLOUR.translate(KEEP) if KEEP else WINDOW_COLOUR


def ring_colours(path):
    data = read(path)
    colours = {data[i : i + 3] for i in range(0, len(data) - 2, 3)}
    colours.add(window_colour())
    return colours


def pel(image, width, x, y):
    i = (y * width + x) * 3
    return image[i : i + 3]


def run_around(inside, start, limit):
    """The half-open run [lo, hi) of positions around start for which inside() holds."""
    if not inside(start):
        return None
    lo = start
    while lo > 0 and inside(lo - 1):
        lo -= 1
    hi = start + 1
    while hi < limit and inside(hi):
        hi += 1
    return lo, hi


def locate(args):
    colours = ring_colours(args.ring)
    width, height = args.image_size
    image = read(args.image)
    if len(image) != width * height * 3:
        sys.exit(f"locate: {args.image} has {len(image)} bytes, not {width}x{height}x3")
    spans_x = []
    for fy in (0.5, 0.6, 0.7, 0.8):
        y = int(height * fy)
        spans_x.append(run_around(lambda x: pel(image, width, x, y) in colours, width // 2, width))
    spans_y = []
    for fx in (0.3, 0.5, 0.7):
        x = int(width * fx)
        spans_y.append(run_around(lambda y: pel(image, width, x, y) in colours, height * 2 // 3, height))
    # Every line across a client that shows only ring colours meets the same edges.
    if None in spans_x or None in spans_y or len(set(spans_x)) > 1 or len(set(spans_y)) > 1:
        sys.exit(
            "the middle of the window is not a rectangle of ring colours: runs of them across rows "
            f"{spans_x}, down columns {spans_y} (half-open, window pels)"
        )
    (x0, x1), (y0, y1) = spans_x[0], spans_y[0]
    print(x0, y0, x1 - x0, y1 - y0)


def segments(width, height, exclude):
    """(row, first column, end column) pieces of the client that are compared."""
    pieces = []
    ex, ey, ew, eh = exclude if exclude else (0, 0, 0, 0)
    for y in range(height):
        if exclude and ey <= y < ey + eh and ew > 0:
            if ex > 0:
                pieces.append((y, 0, min(ex, width)))
            if ex + ew < width:
                pieces.append((y, max(ex + ew, 0), width))
        else:
            pieces.append((y, 0, width))
    return pieces


class Frames:
    """The snapshot tool's pictures of the figure at one size, one tick at a time, kept as files."""

    def __init__(self, tool, work, width, height):
        self.tool, self.work, self.width, self.height = tool, work, width, height
        self.cache = {}

    def __call__(self, k):
        if k not in self.cache:
            stem = os.path.join(self.work, f"frame-{self.width}x{self.height}-{k}")
            if not os.path.exists(stem + ".rgb"):
                size = f"{self.width}x{self.height}"
                subprocess.run(
                    [self.tool, "--size", size, "--ticks", str(k), "--png", stem + ".png"], check=True, timeout=120
                )
                subprocess.run(
                    ["convert", stem + ".png", "-alpha", "off", "-depth", "8", "rgb:" + stem + ".rgb"],
                    check=True,
                    timeout=120,
                )
            self.cache[k] = read(stem + ".rgb")
            if len(self.cache[k]) != self.width * self.height * 3:
                sys.exit(f"match: {stem}.png is not {self.width}x{self.height}")
        return self.cache[k]


def ring_sequence(path, width, height):
    """The colours one pel of the figure takes over a whole turn, frame by frame, and where each
    colour comes in it. A pel that shows the window colour throughout would say nothing."""
    data = read(path)
    frame_bytes = width * height * 3
    count = len(data) // frame_bytes
    for i in range(0, frame_bytes, 3):
        sequence = [data[k * frame_bytes + i : k * frame_bytes + i + 3] for k in range(count)]
        if window_colour() not in sequence:
            where = collections.defaultdict(list)
            for k, colour in enumerate(sequence):
                where[colour].append(k)
            return count, where
    sys.exit(f"match: no pel of {path} cycles through the ring")


def find_rotation(image, iw, rect, size, pieces, frames, ring, ring_size):
    """(k, None) when the image's pels at the pieces of the client equal the figure after k
    ticks; else (None, what differs from the closest frame)."""
    width, height = size
    rx, ry = rect
    count, where = ring_sequence(ring, *ring_size)

    def seen(y, x0, x1):
        i = ((ry + y) * iw + rx + x0) * 3
        return image[i : i + (x1 - x0) * 3]

    def expected(k, y, x0, x1):
        i = (y * width + x0) * 3
        return frames(k)[i : i + (x1 - x0) * 3]

    # Every pel runs through the same sequence of colours, each from its own start: a pel that
    # shows colour a after no tick and b now places the rotation at (where b) - (where a).
    votes = collections.Counter()
    step = max(1, len(pieces) // 48)
    for y, x0, x1 in pieces[::step]:
        for x in range(x0, x1, max(1, (x1 - x0) // 48)):
            start = expected(0, y, x, x + 1)
            now = seen(y, x, x + 1)
            for a in where.get(start, ()):
                for b in where.get(now, ()):
                    votes[(b - a) % count] += 1
    candidates = [k for k, _ in votes.most_common(3)] or [0]
    crop = [seen(*p) for p in pieces]
    for k in candidates:
        if all(expected(k, *p) == c for p, c in zip(pieces, crop)):
            return k, None
    best = candidates[0]
    wrong = 0
    box = [width, height, -1, -1]
    samples = []
    for (y, x0, x1), c in zip(pieces, crop):
        e = expected(best, y, x0, x1)
        if e == c:
            continue
        for x in range(x0, x1):
            j = (x - x0) * 3
            if e[j : j + 3] != c[j : j + 3]:
                wrong += 1
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
                if len(samples) < 5:
                    samples.append(f"({x},{y}) seen #{c[j:j+3].hex()} frame #{e[j:j+3].hex()}")
    compared = sum(x1 - x0 for _, x0, x1 in pieces)
    return None, (
        f"no rotation matches the {width}x{height} client: closest is the frame after {best} ticks, "
        f"{wrong} of {compared} pels differ, within ({box[0]},{box[1]})-({box[2]},{box[3]}) "
        f"of the client; e.g. " + "; ".join(samples)
    )


def client_image(args):
    width, height = args.size
    iw, ih = args.image_size
    rx, ry = args.rect
    image = read(args.image)
    if len(image) != iw * ih * 3:
        sys.exit(f"{args.command}: {args.image} has {len(image)} bytes, not {iw}x{ih}x3")
    if rx < 0 or ry < 0 or rx + width > iw or ry + height > ih:
        sys.exit(f"{args.command}: client {width}x{height}+{rx}+{ry} is not inside the {iw}x{ih} image")
    return image, Frames(args.snapshot, args.work, width, height)


def match(args):
    width, height = args.size
    rx, ry = args.rect
    image, frames = client_image(args)
    exclude = None
    if args.exclude:
        ex, ey, ew, eh = args.exclude
        exclude = (ex - rx, ey - ry, ew, eh)
    pieces = segments(width, height, exclude)
    k, report = find_rotation(image, args.image_size[0], args.rect, args.size, pieces, frames, args.ring, args.ring_size)
    if k is None:
        print(report)
        sys.exit(1)
    print(k)


BLACK, WHITE = b"\x00\x00\x00", b"\xff\xff\xff"


def overlay(args):
    """The figure under some rotation everywhere but a box in the client's bottom-left corner
    that holds light text on black: prints "k W H", the rotation and the box's size."""
    width, height = args.size
    iw = args.image_size[0]
    rx, ry = args.rect
    image, frames = client_image(args)
    # Where the box may be: the corner's third of the height and half of the width.
    cw, ch = width // 2, height // 3
    corner = (0, height - ch, cw, ch)
    k, report = find_rotation(image, iw, args.rect, args.size, segments(width, height, corner), frames,
                              args.ring, args.ring_size)
    if k is None:
        print("outside the bottom-left corner: " + report)
        sys.exit(1)
    frame = frames(k)
    differs = [
        (x, y)
        for y in range(height - ch, height)
        for x in range(cw)
        if pel(image, iw, rx + x, ry + y) != pel(frame, width, x, y)
    ]
    if not differs:
        print(f"the bottom-left corner shows the figure after {k} ticks: no box over it")
        sys.exit(1)
    x0 = min(x for x, _ in differs)
    y0 = min(y for _, y in differs)
    x1 = max(x for x, _ in differs) + 1
    y1 = max(y for _, y in differs) + 1
    if x0 != 0 or y1 != height or x1 >= cw or y0 <= height - ch:
        print(f"what differs from the figure, ({x0},{y0})-({x1},{y1}), is not a box in the "
              f"bottom-left corner of the {width}x{height} client")
        sys.exit(1)
    box = [pel(image, iw, rx + x, ry + y) for y in range(y0, y1) for x in range(x0, x1)]
    others = [p for p in box if p not in (BLACK, WHITE)]
    if others:
        print(f"the {x1 - x0}x{y1 - y0} box holds {len(others)} pels neither black nor white, e.g. #{others[0].hex()}")
        sys.exit(1)
    # Text: light pels on a dark box, in several glyphs (runs of lit columns) on one line.
    lit = sum(p == WHITE for p in box)
    columns = [any(pel(image, iw, rx + x, ry + y) == WHITE for y in range(y0, y1)) for x in range(x0, x1)]
    glyphs = sum(1 for i, c in enumerate(columns) if c and (i == 0 or not columns[i - 1]))
    rows = [any(pel(image, iw, rx + x, ry + y) == WHITE for x in range(x0, x1)) for y in range(y0, y1)]
    if not (0.1 * len(box) <= lit <= 0.6 * len(box)) or glyphs < 4 or rows[0] or rows[-1]:
        print(f"the {x1 - x0}x{y1 - y0} box does not hold a line of text: {lit} of {len(box)} pels lit, "
              f"in {glyphs} runs of columns")
        sys.exit(1)
    print(k, x1 - x0, y1 - y0)


def text_line(image, width, height):
    """The first line of ink in a box: (background, x0, y0, x1, y1), half-open."""
    background = collections.Counter(image[i : i + 3] for i in range(0, len(image), 3 * 7)).most_common(1)[0][0]
    row_bytes = width * 3
    plain = background * width

    def inked(y):
        return image[y * row_bytes : (y + 1) * row_bytes] != plain

    y0 = next((y for y in range(height) if inked(y)), None)
    if y0 is None:
        return None
    y1 = y0
    while y1 < height and inked(y1):
        y1 += 1
    columns = [
        x
        for x in range(width)
        if any(pel(image, width, x, y) != background for y in range(y0, y1))
    ]
    return background, columns[0], y0, columns[-1] + 1, y1


def text(args):
    rw, rh = args.reference_size
    iw, ih = args.image_size
    reference = read(args.reference)
    image = read(args.image)
    line = text_line(reference, rw, rh)
    if line is None:
        sys.exit("text: the reference box shows no text")
    background, x0, y0, x1, y1 = line
    # The last columns may touch the next glyph (kerning); the rest must be the same pels.
    cut = max(1, x1 - 2)
    rows = [reference[(y * rw + x0) * 3 : (y * rw + cut) * 3] for y in range(y0, y1)]
    th = len(rows)
    for y in range(ih - th + 1):
        line_bytes = image[y * iw * 3 : (y + 1) * iw * 3]
        start = line_bytes.find(rows[0])
        while start >= 0:
            if start % 3 == 0:
                x = start // 3
                if all(image[((y + r) * iw + x) * 3 : ((y + r) * iw + x) * 3 + len(rows[r])] == rows[r] for r in range(1, th)):
                    before = [pel(image, iw, bx, y + r) for r in range(th) for bx in range(x)]
                    if all(p == background for p in before):
                        print(f"text found at ({x},{y}), {x1 - x0}x{th} pels, first on its line")
                        return
                    print(f"text found at ({x},{y}) but something is drawn before it on its line")
                    sys.exit(1)
            start = line_bytes.find(rows[0], start + 1)
    print(f"text of the reference ({x1 - x0}x{th} pels from ({x0},{y0})) is not in the image")
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("locate")
    p.add_argument("--bits", type=int)
    p.add_argument("--ring", required=True)
    p.add_argument("--image", required=True)
    p.add_argument("--image-size", type=size_arg, required=True)
    p.set_defaults(run=locate)
    for name, run in (("match", match), ("overlay", overlay)):
        p = sub.add_parser(name)
        p.add_argument("--bits", type=int)
        p.add_argument("--snapshot", required=True)
        p.add_argument("--work", required=True)
        p.add_argument("--ring", required=True)
        p.add_argument("--ring-size", type=size_arg, required=True)
        p.add_argument("--size", type=size_arg, required=True)
        p.add_argument("--image", required=True)
        p.add_argument("--image-size", type=size_arg, required=True)
        p.add_argument("--rect", type=ints_arg, required=True)
        if name == "match":
            p.add_argument("--exclude", type=ints_arg)
        p.set_defaults(run=run)
    p = sub.add_parser("text")
    p.add_argument("--reference", required=True)
    p.add_argument("--reference-size", type=size_arg, required=True)
    p.add_argument("--image", required=True)
    p.add_argument("--image-size", type=size_arg, required=True)
    p.set_defaults(run=text)
    args = parser.parse_args()
    global KEEP
    if getattr(args, "bits", None):
        mask = (0xFF << (8 - args.bits)) & 0xFF
        KEEP = bytes(v & mask for v in range(256))
    args.run(args)


if __name__ == "__main__":
    main()
