"""A small GTK window that offers one address for dragging, as a file manager or a browser does.

Usage: drag_source.py URI. Prints "ready" once shown and "ended" when a drag ends; runs until it
is ended."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

URI = sys.argv[1]

window = Gtk.Window(title="Tavrin drag source")
window.set_default_size(200, 120)
window.move(20, 20)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
box.drag_source_add_uri_targets()
box.drag_source_add_text_targets()


def on_get(widget, context, data, info, time):
    if data.get_target().name() == "text/uri-list":
        data.set_uris([URI])
    else:
        data.set_text(URI, -1)


def on_end(widget, context):
    print("ended", flush=True)


box.connect("drag-data-get", on_get)
box.connect("drag-end", on_end)
window.connect("destroy", Gtk.main_quit)


def report():
    print("ready", flush=True)
    return False


window.connect("map-event", lambda *a: GLib.timeout_add(300, report) and False)
window.show_all()
Gtk.main()
