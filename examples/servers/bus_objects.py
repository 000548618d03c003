"""Serves plain Python objects to scripts over the session bus, as docs/servers.md describes. Needs python3-dbus and
python3-gi, and nothing of Varnel Basic.

A served object's class lists its members in MEMBERS, the default member first. Each is a method or an attribute.
A method gets a Variable for each parameter that it lists in its `by_reference` attribute, and plain values otherwise.
"""
import collections
import inspect

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVER = 'org.varnel.Server1'
DISPATCH = 'org.varnel.Dispatch1'
OBJECTS = '/org/varnel/Object'

EMPTY, NULL, INTEGER, LONG, SINGLE, DOUBLE, CURRENCY, DATE, STRING, OBJECT, OMITTED, BOOLEAN = range(12)
BY_REFERENCE = 0x4000
ASSIGNMENT = 4 | 8
ASSIGNED_VALUE = -3


def failure(name, message=''):
    return dbus.DBusException(message, name='org.varnel.Error.' + name)


class Variable:
    def __init__(self, value):
        self.value = value


class Server(dbus.service.FallbackObject):
    """Answers for the server and for all its objects. `classes` maps each CLSID to the class that it stands for."""

    def __init__(self, name, classes):
        bus = dbus.SessionBus(mainloop=DBusGMainLoop())
        super().__init__(bus, '/org/varnel')
        self.classes = classes
        self.objects = {}  # By path, for as long as a client holds them.
        self.references = collections.Counter()  # By client and path.
        bus.add_signal_receiver(self.owner_changed, 'NameOwnerChanged', 'org.freedesktop.DBus', 'org.freedesktop.DBus')
        self.name = dbus.service.BusName(name, bus, do_not_queue=True)

    def run(self):
        print('ready', flush=True)
        GLib.MainLoop().run()

    # References

    def lend(self, served, client):
        path = f'{OBJECTS}/{id(served)}'
        self.objects[path] = served
        self.references[client, path] += 1
        return dbus.ObjectPath(path)

    def take_back(self, references):
        self.references -= references
        held = {path for _, path in self.references}
        self.objects = {path: served for path, served in self.objects.items() if path in held}

    def owner_changed(self, name, _old, new):
        if not new:
            self.take_back(collections.Counter({key: n for key, n in self.references.items() if key[0] == name}))

    def newest(self, class_id, client, suits=lambda served: True):
        for served in reversed(self.objects.values()):
            if type(served) is self.classes.get(class_id) and suits(served):
                return self.lend(served, client)
        raise failure('Unavailable')

    # Values

    def decode(self, pair):
        kind, value = pair[0] & ~BY_REFERENCE, pair[1]
        if kind == OBJECT:
            return self.objects.get(value)
        return None if kind in (EMPTY, NULL, OMITTED) else value

    def encode(self, value, client):
        """A tuple is a pair already."""
        if value is None:
            return EMPTY, 0
        for python_type, kind in (bool, BOOLEAN), (int, LONG), (float, DOUBLE), (str, STRING):
            if isinstance(value, python_type):
                return kind, value
        return value if isinstance(value, tuple) else (OBJECT, self.lend(value, client))

    # The bus

    @dbus.service.method(SERVER, 's', 'o', sender_keyword='client')
    def CreateInstance(self, class_id, client):
        return self.lend(self.classes[class_id](), client)

    @dbus.service.method(SERVER, 's', 'o', sender_keyword='client')
    def GetActiveObject(self, class_id, client):
        return self.newest(class_id, client)

    @dbus.service.method(SERVER, 'ss', 'o', sender_keyword='client')
    def GetDocument(self, class_id, file, client):
        return self.newest(class_id, client, lambda served: getattr(served, 'file', None) == file)

    @dbus.service.method(DISPATCH, sender_keyword='client', path_keyword='path')
    def Release(self, client, path):
        self.take_back(collections.Counter([(client, path)]))

    @dbus.service.method(DISPATCH, 's', 'b', path_keyword='path')
    def Implements(self, interface_id, path):
        return type(self.objects[path]) is self.classes.get(interface_id)

    @dbus.service.method(DISPATCH, 's', path_keyword='path')
    def Load(self, file, path):
        try:
            self.objects[path].load(file)
        except FileNotFoundError:
            raise failure('FileNotFound') from None
        self.objects[path].file = file

    @dbus.service.method(DISPATCH, 'as', 'ai', path_keyword='path')
    def GetIdsOfNames(self, names, path):
        served = self.objects[path]
        try:
            member = [name.lower() for name in served.MEMBERS].index(names[0].lower())
            method = getattr(served, served.MEMBERS[member])
            parameters = list(inspect.signature(method).parameters) if inspect.ismethod(method) else []
            return [member] + [parameters.index(name.lower()) for name in names[1:]]
        except ValueError:
            raise failure('UnknownName') from None

    @dbus.service.method(DISPATCH, 'iqa(qv)ai', '(qv)a{u(qv)}', sender_keyword='client', path_keyword='path')
    def Invoke(self, member, kinds, arguments, names, client, path):
        served = self.objects[path]
        if getattr(served, 'is_busy', lambda: False)():
            raise failure('Busy')
        if not 0 <= member < len(served.MEMBERS):
            raise failure('MemberNotFound')
        name = served.MEMBERS[member]
        values = [self.decode(pair) for pair in arguments]

        if inspect.ismethod(getattr(served, name)):
            if kinds & ASSIGNMENT:
                raise failure('MemberNotFound')
            result = call(getattr(served, name), values, names)
        elif list(names) == [ASSIGNED_VALUE] and len(values) == 1:
            result = setattr(served, name, values[0])
        elif values:
            raise failure('NotACollection')
        else:
            result = getattr(served, name)

        changed = {place: self.encode(value.value, client)
                   for place, value in enumerate(values) if isinstance(value, Variable)}
        return self.encode(result, client), changed


def call(method, values, names):
    """Calls a method with `values`, the last of which have `names`, and leaves its Variables among them."""
    signature = inspect.signature(method)
    parameters = list(signature.parameters)
    numbers = list(range(len(values) - len(names))) + list(names)
    try:
        for place, number in enumerate(numbers):
            if parameters[number] in getattr(method, 'by_reference', ()):
                values[place] = Variable(values[place])
        bound = signature.bind(**{parameters[number]: value for number, value in zip(numbers, values)})
    except (IndexError, TypeError):
        raise failure('BadParameterCount') from None
    try:
        return method(**bound.arguments)
    except (TypeError, ValueError):
        raise failure('TypeMismatch') from None
