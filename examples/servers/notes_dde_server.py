#!/usr/bin/python3
"""A sample DDE server: the application "Sample Notes", whose topic "Notes" keeps a text under each item.
It knows one command, "[Clear]". Needs python3-dbus and python3-gi."""
import itertools

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DDE = 'org.varnel.Dde1'
ACKNOWLEDGED, BUSY, REFUSED = 0x8000, 0x4000, 0


class Notes(dbus.service.Object):
    def __init__(self):
        bus = dbus.SessionBus(mainloop=DBusGMainLoop())
        super().__init__(bus, '/org/varnel/Dde')
        self.notes = {}
        self.numbers = itertools.count(1)
        self.conversations = set()  # Of a client and a number.
        bus.add_signal_receiver(self.owner_changed, 'NameOwnerChanged', 'org.freedesktop.DBus', 'org.freedesktop.DBus')
        self.name = dbus.service.BusName('org.varnel.Dde.sample_20notes', bus, do_not_queue=True)

    def run(self):
        print('ready', flush=True)
        GLib.MainLoop().run()

    def owner_changed(self, name, _old, new):
        if not new:
            self.conversations = {each for each in self.conversations if each[0] != name}

    def execute(self, command):
        if command.lower() != '[clear]':
            return REFUSED
        self.notes.clear()
        return ACKNOWLEDGED

    def request(self, item):
        return (ACKNOWLEDGED, self.notes[item]) if item in self.notes else (REFUSED, b'')

    @dbus.service.method(DDE, 's', 'u', sender_keyword='client')
    def Connect(self, topic, client):
        if topic.lower() != 'notes':
            raise dbus.DBusException(topic, name='org.varnel.Error.Unavailable')
        number = next(self.numbers)
        self.conversations.add((client, number))
        return number

    @dbus.service.method(DDE, 'u', sender_keyword='client')
    def Disconnect(self, number, client):
        self.conversations.discard((client, number))

    @dbus.service.method(DDE, 'us', 'q', sender_keyword='client')
    def Execute(self, number, command, client):
        return self.execute(command) if (client, number) in self.conversations else REFUSED

    @dbus.service.method(DDE, 'usay', 'q', sender_keyword='client', byte_arrays=True)
    def Poke(self, number, item, data, client):
        if (client, number) not in self.conversations:
            return REFUSED
        self.notes[item.lower()] = data
        return ACKNOWLEDGED

    @dbus.service.method(DDE, 'us', 'qay', sender_keyword='client')
    def Request(self, number, item, client):
        return self.request(item.lower()) if (client, number) in self.conversations else (REFUSED, b'')


if __name__ == '__main__':
    Notes().run()
