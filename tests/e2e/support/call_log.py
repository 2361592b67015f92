"""The records that the call-logging shim (shims/call_log.c, preloaded) writes for one program:
the text of its message boxes, and the beep, restore, raise and urgency calls of an alarm."""

import os
import tempfile

from .locations import shim

CALLS_ENV = "TAVRIN_TEST_CALL_LOG"


def build_shim(folder):
    """The path of the shim's shared object (built with the program; by hand, compiled into `folder`)."""
    return shim("call_log", folder)


class CallLog:
    def __init__(self, folder):
        fd, self.path = tempfile.mkstemp(prefix="calls-", suffix=".log", dir=folder)
        os.close(fd)

    def env(self, shim_path):
        return {"LD_PRELOAD": shim_path, CALLS_ENV: self.path}

    def records(self):
        """[(name, time, text)] in the order the program made the calls."""
        with open(self.path, "rb") as f:
            data = f.read()
        found, pos = [], 0
        while pos < len(data):
            end = data.index(b"\n", pos)
            name, stamp, size = data[pos:end].decode().split(" ")
            start = end + 1
            text = data[start:start + int(size)].decode("utf-8", "replace")
            found.append((name, float(stamp), text))
            pos = start + int(size) + 1
        return found

    def names(self, start=0):
        return [name for name, _, _ in self.records()[start:]]

    def messages(self):
        return [text for name, _, text in self.records() if name == "message"]

    def count(self):
        return len(self.records())
