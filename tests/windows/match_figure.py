#!/usr/bin/env python3
"""Tells which turn of the colour ring a screenshot's client area shows, exactly.

  match_figure.py REFERENCE IMAGE X Y [PART_W PART_H]
      REFERENCE is e2e_probe's figure file ("W H N\\n", N ring colours as RGB, W x H indices);
      IMAGE is raw 8-bit RGB of the screen's rectangle at (X, Y) of that size (ImageMagick's
      rgb: format, X and Y only name it). Prints r when every pel shows ring[(index + r) % N],
      for one r; else says how many pels are off at the best r and exits 1. With PART_W and
      PART_H, IMAGE is only that part of the figure, from (X, Y) of the figure: one monitor's
      share of a window spanning several.
"""

import sys


def main():
    reference, image = sys.argv[1], sys.argv[2]
    where = f"{sys.argv[3]},{sys.argv[4]}"
    with open(reference, "rb") as f:
        data = f.read()
    header, rest = data.split(b"\n", 1)
    width, height, count = (int(v) for v in header.split())
    ring = [rest[3 * i:3 * i + 3] for i in range(count)]
    indices = rest[3 * count:]
    with open(image, "rb") as f:
        pels = f.read()
    if len(sys.argv) == 7:
        left, top = int(sys.argv[3]), int(sys.argv[4])
        part_w, part_h = int(sys.argv[5]), int(sys.argv[6])
        indices = b"".join(indices[(top + y) * width + left:(top + y) * width + left + part_w]
                           for y in range(part_h))
        width, height = part_w, part_h
    if len(indices) != width * height or len(pels) != 3 * width * height:
        print(f"the image at {where} is {len(pels)} bytes, not {3 * width * height} "
              f"({width}x{height})", file=sys.stderr)
        return 1
    # The first pel gives the candidate turns; each is checked on every pel.
    first = pels[0:3]
    candidates = [r for r in range(count) if ring[(indices[0] + r) % count] == first]
    best = None
    for r in candidates:
        shown = [ring[(i + r) % count] for i in range(count)]
        lookup = {i: shown[i] for i in range(count)}
        off = 0
        for p in range(width * height):
            if lookup.get(indices[p]) != pels[3 * p:3 * p + 3]:
                off += 1
        if off == 0:
            print(r)
            return 0
        if best is None or off < best[1]:
            best = (r, off)
    if best is None:
        print(f"the top-left pel at {where} is #{first.hex()}, no colour of the ring at its index",
              file=sys.stderr)
    else:
        print(f"{best[1]} of {width * height} pels at {where} off the figure (turn {best[0]})",
              file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
