"""The stand-in org.freedesktop.ScreenSaver service (stand_ins/fake_screensaver.py) on a session's
bus, and the records it writes of every call."""

import json
import os
import select
import subprocess
import sys

from .locations import stand_in
from .waiting import HarnessError


class ScreenSaverStandIn:
    def __init__(self, session):
        self.log = os.path.join(session.tmp, "screensaver.jsonl")
        open(self.log, "w").close()
        saver = session.spawn_logged("screensaver", [sys.executable, stand_in("fake_screensaver"),
                                                     self.log], stdout=subprocess.PIPE)
        if not select.select([saver.stdout], [], [], 30)[0] or saver.stdout.readline().strip() != b"ready":
            raise HarnessError("the stand-in screen saver service did not start")

    def records(self, start=0):
        """Records of the stand-in service, from line `start` on."""
        with open(self.log, encoding="utf-8") as f:
            lines = f.read().splitlines()
        return [json.loads(line) for line in lines[start:] if line.strip()]

    def count(self):
        with open(self.log, encoding="utf-8") as f:
            return sum(1 for line in f if line.strip())
