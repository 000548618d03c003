"""The sample DDE server, with items and commands that misbehave."""
import os
import signal
import time

from notes_dde_server import ACKNOWLEDGED, BUSY, Notes


class OddNotes(Notes):
    def execute(self, command):
        if command == 'die':
            os.kill(os.getpid(), signal.SIGKILL)
        return {'busy': BUSY | 7, 'partly': 0x3F05}.get(command) or super().execute(command)

    def request(self, item):
        if item == 'slow':
            time.sleep(1.5)
        made_up = {'slow': b'late', 'nul': b'ab\0cd', 'fits': b'x' * 32767, 'huge': b'x' * 32768,
                   'open': str(len(self.conversations)).encode()}
        return (ACKNOWLEDGED, made_up[item]) if item in made_up else super().request(item)


OddNotes().run()
