#!/usr/bin/python3
"""A panel as desktops have one: a layer surface on the top layer along the top edge of the
output the compositor picks, HEIGHT logical pels high, reserving them (an exclusive zone), plain
red. Says "shown" on stdout once it is drawn; runs until killed.

Usage: layer_panel.py HEIGHT
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GtkLayerShell", "0.1")
from gi.repository import Gdk, GLib, Gtk, GtkLayerShell  # noqa: E402

height = int(sys.argv[1])
window = Gtk.Window()
GtkLayerShell.init_for_window(window)
GtkLayerShell.set_layer(window, GtkLayerShell.Layer.TOP)
for edge in (GtkLayerShell.Edge.TOP, GtkLayerShell.Edge.LEFT, GtkLayerShell.Edge.RIGHT):
    GtkLayerShell.set_anchor(window, edge, True)
GtkLayerShell.set_exclusive_zone(window, height)
window.set_size_request(-1, height)
window.override_background_color(Gtk.StateFlags.NORMAL, Gdk.RGBA(1, 0, 0, 1))


def shown(*_):
    print("shown", flush=True)
    return False


window.connect("map-event", lambda *_: GLib.timeout_add(300, shown))
window.show_all()
Gtk.main()
