#!/usr/bin/python3
"""A screenshot of kwin_wayland's active output in device pels, through its D-Bus interface
org.kde.KWin.ScreenShot2 (CaptureActiveScreen, native-resolution), which needs the compositor
started with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1. Writes the pels as 8-bit RGB.

  kwin_shot.py BUS-ADDRESS OUT.rgb

Prints the image's width and height; exits 1 with the reason when there is none.
"""

import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# QImage's formats that kwin sends: 32-bit words, blue in the low byte.
QIMAGE_32BIT = {4, 5, 6}  # RGB32, ARGB32, ARGB32_Premultiplied


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bus = Gio.DBusConnection.new_for_address_sync(
        sys.argv[1],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    fds.append(write_end)
    os.close(write_end)
    options = {"native-resolution": GLib.Variant("b", True)}
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureActiveScreen", GLib.Variant("(a{sv}h)", (options, 0)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 20000, fds, None)
    del fds
    results = reply.unpack()[0]
    width, height, stride = results["width"], results["height"], results["stride"]
    if results.get("format") not in QIMAGE_32BIT:
        sys.exit(f"kwin sent an image of format {results.get('format')}, not 32-bit")
    data = bytearray()
    with os.fdopen(read_end, "rb") as pipe:
        while len(data) < stride * height:
            chunk = pipe.read(stride * height - len(data))
            if not chunk:
                sys.exit(f"kwin sent {len(data)} of {stride * height} bytes")
            data += chunk
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        rgb[y * width * 3:(y + 1) * width * 3:3] = row[2::4]
        rgb[y * width * 3 + 1:(y + 1) * width * 3:3] = row[1::4]
        rgb[y * width * 3 + 2:(y + 1) * width * 3:3] = row[0::4]
    with open(sys.argv[2], "wb") as out:
        out.write(rgb)
    print(width, height)


if __name__ == "__main__":
    main()
