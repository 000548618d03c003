"""A GTK 3 window titled "Owner" that prints its X11 id once it is on the screen, and then "click" or "key" for each
press that reaches it."""
import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402,F401

last_press = {}


def say(text):
    print(text, flush=True)


def heard(kind, event):
    # GTK may hand the window the same press twice; its time tells them apart.
    if last_press.get(kind) != event.time:
        last_press[kind] = event.time
        say(kind)


window = Gtk.Window(title="Owner")
window.set_default_size(600, 400)
window.add_events(Gdk.EventMask.BUTTON_PRESS_MASK | Gdk.EventMask.KEY_PRESS_MASK)
window.connect("button-press-event", lambda _, event: heard("click", event))
window.connect("key-press-event", lambda _, event: heard("key", event))
window.connect("map-event", lambda *_: say(window.get_window().get_xid()))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
