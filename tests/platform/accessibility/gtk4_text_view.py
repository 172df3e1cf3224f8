#!/usr/bin/python3
# A GTK 4 window of our own holding a text view with the caret after "hello", for the lookup
# against a toolkit that answers positions relative to its window. Prints "ready" once the text
# view has the focus in the active window.
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402

window = Gtk.Window(title="GTK 4 text view")
window.set_default_size(420, 300)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
box.append(Gtk.Label(label="Notes"))
view = Gtk.TextView()
view.set_vexpand(True)
view.get_buffer().set_text("hello")
scrolled = Gtk.ScrolledWindow()
scrolled.set_child(view)
scrolled.set_vexpand(True)
box.append(scrolled)
window.set_child(box)
window.connect("close-request", lambda *_: sys.exit(0))
window.present()
loop = GLib.MainLoop()


def poll():
    view.grab_focus()
    if window.is_active() and view.has_focus():
        print("ready", flush=True)
        return False
    return True


GLib.timeout_add(20, poll)
loop.run()
