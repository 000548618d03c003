"""A GTK 3 program that runs scripts from its own loop, the way a handler of its would, through the library that it is
given: host.py [--nest] LIBRARY SCRIPT...

Its window "Gtk Host" is the owner of the scripts' boxes, and holds a button; its timer ticks every 20 ms, and scripts
read both counts through HostTicks and HostClicks, and how deep the runs nest through HostDepth. With --nest, a click
while a script runs starts that script again from the button's handler, in the same client, while the runs nest less
than five deep. It prints each click and each run's end; once the last script has ended, it goes on until a file "end"
appears in the current folder, and then prints the clicks that it handled."""
import ctypes
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402,F401

MOX_PROC_ADDRESS = 0x0200
MOX_TYPE_LONG = 0x81
DEEPEST_NESTING = 5

nests = sys.argv[1] == "--nest"
arguments = sys.argv[2:] if nests else sys.argv[1:]
kx = ctypes.CDLL(arguments[0])
state = {"ticks": 0, "clicks": 0, "done": False, "depth": 0, "client": None, "script": None}

STATEMENT = ctypes.CFUNCTYPE(ctypes.c_int16, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int16)
CONSOLE = ctypes.CFUNCTYPE(ctypes.c_int16, ctypes.c_void_p, ctypes.c_void_p)
LONG = ctypes.CFUNCTYPE(ctypes.c_int32)
kx.KXCREATEWINDOW.restype = ctypes.c_void_p
kx.KXCREATEWINDOW.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
kx.KXDESTROYWINDOW.argtypes = [ctypes.c_void_p]
kx.KXINITIATE.argtypes = [ctypes.c_void_p, ctypes.c_ssize_t, STATEMENT, CONSOLE, ctypes.c_void_p,
                          ctypes.POINTER(ctypes.c_void_p)]
kx.KXREGISTERPROC.argtypes = [ctypes.c_void_p, ctypes.c_uint16, ctypes.c_char_p, ctypes.c_int16, ctypes.c_void_p,
                              ctypes.c_void_p, ctypes.c_int16]
kx.KXRUN.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int16, ctypes.c_uint16]
kx.KXTERMINATE.argtypes = [ctypes.c_void_p, ctypes.c_int16]
kx.KXDISPATCH.argtypes = [ctypes.c_int]


def say(text):
    print(text, flush=True)


def console(text, _):
    # A StringDescr: flags and length of 16 bits, and the text's address in 32.
    raw = ctypes.string_at(text, 8)
    length, address = int.from_bytes(raw[2:4], "little"), int.from_bytes(raw[4:8], "little")
    say(ctypes.string_at(address, length).decode() if address else "")
    return 0


callbacks = [STATEMENT(lambda client, data, code: code), CONSOLE(console), LONG(lambda: state["ticks"]),
             LONG(lambda: state["clicks"]), LONG(lambda: state["depth"])]


def run(client, script):
    state["depth"] += 1
    succeeded = kx.KXRUN(client, script, b"", 0, 0)
    state["depth"] -= 1
    return succeeded


def run_scripts():
    owner = window.get_window().get_xid()
    for script in arguments[1:]:
        host_window = kx.KXCREATEWINDOW(ctypes.cast(kx.DEFKXMPROC, ctypes.c_void_p), b"Gtk Host", owner)
        client = ctypes.c_void_p()
        if kx.KXINITIATE(host_window, 0, callbacks[0], callbacks[1], None, ctypes.byref(client)) != 0:
            sys.exit(2)
        types = (ctypes.c_uint16 * 1)(MOX_TYPE_LONG)
        for name, routine in zip((b"HostTicks", b"HostClicks", b"HostDepth"), callbacks[2:]):
            kx.KXREGISTERPROC(client, MOX_PROC_ADDRESS, name, 0, types, ctypes.cast(routine, ctypes.c_void_p), 0)
        state["client"], state["script"] = client, script.encode()
        succeeded = run(client, script.encode())
        say("ran" if succeeded else "failed")
        kx.KXTERMINATE(client, 0)
        kx.KXDESTROYWINDOW(host_window)
    state["done"] = True
    return False


def tick():
    state["ticks"] += 1
    if state["done"] and os.path.exists("end"):
        Gtk.main_quit()
    return True


def click(_):
    state["clicks"] += 1
    say("click while the script runs" if state["depth"] > 0 else "click after it")
    if nests and 0 < state["depth"] < DEEPEST_NESTING:
        say("ran" if run(state["client"], state["script"]) else "failed")


window = Gtk.Window(title="Gtk Host")
window.set_default_size(400, 300)
button = Gtk.Button(label="Click")
button.connect("clicked", click)
window.add(button)
window.connect("map-event", lambda *_: GLib.idle_add(run_scripts) and False)
window.show_all()
GLib.timeout_add(20, tick)
GLib.io_add_watch(kx.KXDESCRIPTOR(), GLib.IO_IN, lambda *_: kx.KXDISPATCH(0) or True)
Gtk.main()
say("clicks %d" % state["clicks"])
