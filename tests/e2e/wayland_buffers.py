#!/usr/bin/env python3
"""Reads a Wayland client's protocol log (WAYLAND_DEBUG=client on its stderr) and checks that it
never attaches a buffer that the compositor still holds: one attached before and not released
since. The compositor may still read such a buffer, so a picture drawn into it tears or is lost.

  wayland_buffers.py LOG

Prints how many attaches it saw and exits 0 when none was of a held buffer; otherwise prints how
many were, with the first, and exits 1. Exits 1 too when the log shows no attach at all (the
log is not a protocol log, or the client showed nothing).
"""

import re
import sys

# Requests are logged as "[time]  -> object@id.request(arguments)", events without the arrow.
NEW_ID = re.compile(r"new id \w+@(\d+)")
ATTACH = re.compile(r"-> (wl_surface@\d+)\.attach\(wl_buffer@(\d+),")
RELEASE = re.compile(r"^\[\s*[\d.]+\]\s+wl_buffer@(\d+)\.release\(\)")
DESTROY = re.compile(r"-> wl_buffer@(\d+)\.destroy\(\)")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    held = {}  # buffer id -> where it was last attached, while the compositor holds it
    attaches = 0
    faults = []
    with open(sys.argv[1], errors="replace") as log:
        for number, line in enumerate(log, 1):
            for object_id in NEW_ID.findall(line):
                # An id is reused once its object is gone: a new buffer is not held.
                held.pop(object_id, None)
            found = ATTACH.search(line)
            if found:
                surface, buffer = found.groups()
                attaches += 1
                if buffer in held:
                    faults.append(
                        f"line {number}: {surface}.attach(wl_buffer@{buffer}), attached at line "
                        f"{held[buffer]} and not released since"
                    )
                held[buffer] = number
                continue
            found = RELEASE.search(line) or DESTROY.search(line)
            if found:
                held.pop(found.group(1), None)
    if attaches == 0:
        print(f"no buffer attached in {sys.argv[1]}")
        return 1
    if faults:
        print(
            f"{len(faults)} of {attaches} attaches were of a buffer the compositor had not "
            f"released since its last attach; the first at {faults[0]}"
        )
        return 1
    print(f"{attaches} attaches, each of a buffer the compositor had released")
    return 0


if __name__ == "__main__":
    sys.exit(main())
