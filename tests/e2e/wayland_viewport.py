#!/usr/bin/env python3
"""Reads a Wayland client's protocol log (WAYLAND_DEBUG=client on its stderr) and says how its
viewported surface was last shown: the last buffer attached to the surface that has a viewport,
in device pels, and the viewport's destination then, in logical ones.

  wayland_viewport.py LOG

Prints "WxH LWxLH" (LW x LH is "-1x-1" when no destination was set); exits 1 when the log shows
no viewport or no buffer attached to its surface.
"""

import re
import sys

VIEWPORT = re.compile(r"-> wp_viewporter@\d+\.get_viewport\(new id wp_viewport@(\d+), wl_surface@(\d+)\)")
# Shared memory's buffers (a software GL's too), and dmabuf's.
SHM_BUFFER = re.compile(r"create_buffer\(new id wl_buffer@(\d+), \d+, (-?\d+), (-?\d+),")
DMABUF = re.compile(r"create_immed\(new id wl_buffer@(\d+), (-?\d+), (-?\d+),")
DESTINATION = re.compile(r"-> wp_viewport@(\d+)\.set_destination\((-?\d+), (-?\d+)\)")
ATTACH = re.compile(r"-> wl_surface@(\d+)\.attach\(wl_buffer@(\d+),")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    viewport = surface = None
    sizes = {}
    destination = (-1, -1)
    shown = None
    with open(sys.argv[1], errors="replace") as log:
        for line in log:
            found = VIEWPORT.search(line)
            if found:
                viewport, surface = found.groups()
                continue
            found = SHM_BUFFER.search(line) or DMABUF.search(line)
            if found:
                sizes[found.group(1)] = (int(found.group(2)), int(found.group(3)))
                continue
            found = DESTINATION.search(line)
            if found and found.group(1) == viewport:
                destination = (int(found.group(2)), int(found.group(3)))
                continue
            found = ATTACH.search(line)
            if found and found.group(1) == surface and found.group(2) in sizes:
                shown = (sizes[found.group(2)], destination)
    if viewport is None or shown is None:
        print(f"no buffer shown through a viewport in {sys.argv[1]}")
        return 1
    (width, height), (dw, dh) = shown
    print(f"{width}x{height} {dw}x{dh}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
