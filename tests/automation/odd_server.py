"""An automation server that does what a well-behaved one would not, and the Calc that the import tests describe."""
import os
import signal

import dbus
from bus_objects import OBJECT, STRING, Server, failure


class Odd:
    MEMBERS = ['Echo', 'Typed', 'Store', 'Long', 'Fail', 'Die', 'Hang', 'Held', 'Twin']

    def Echo(self, value):
        return value

    def Typed(self, kind, expression):
        return kind, eval(expression, vars(dbus))

    def Store(self, variable, kind, expression):
        variable.value = self.Typed(kind, expression)

    Store.by_reference = 'variable',

    def Long(self, length):
        return STRING, 'x' * length

    def Fail(self, name):
        raise failure(name, 'no source')

    def Die(self):
        os.kill(os.getpid(), signal.SIGKILL)

    def Hang(self):
        signal.pause()

    Held = property(lambda self: sum(server.references.values()))

    def Twin(self):
        """An object under the wrong type number."""
        return OBJECT - 1, server.lend(Odd(), next(iter(server.references))[0])


class Calc:
    MEMBERS = ['Total', 'Add', 'Describe', 'Undeclared']
    Total = 0
    Undeclared = 'late'

    def Add(self, amount, times):
        self.Total += amount * (times or 1)
        return self.Total

    def Describe(self, prefix, text):
        text.value = f'{prefix}{self.Total:g}'

    Describe.by_reference = 'text',


server = Server('org.varnel.Test', {'{00000000-0000-0000-0000-0000000000DD}': Odd,
                                    '{0000CA1C-0000-0000-0102-030405060708}': Calc})
server.run()
