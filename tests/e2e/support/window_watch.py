"""Recording what happens to one window as it happens, with the time of arrival: a change that
comes and goes between two polls is still seen.

PropertyWatcher: its property changes and map events. WindowWatcher: its map events and every
WM_HINTS value that a client writes to it, with the urgency bit (the X server's RECORD extension
sees each write itself; the toolkit clears the hint as soon as the window has the focus, often
before anyone could read the property back)."""

import struct
import threading
import time

from Xlib import X
from Xlib import display as xdisplay
from Xlib.ext import record

from .waiting import HarnessError

URGENCY = 1 << 8  # XUrgencyHint
CHANGE_PROPERTY = 18  # the core request's opcode
WM_HINTS = 35  # a predefined atom


class _WindowEvents:
    """A connection of its own that selects `mask` on the window and records, in a thread, each
    event that `name_of` names."""

    def __init__(self, session, wid, mask):
        self.wid = wid
        self.events = []  # (time.time(), name)
        self.lock = threading.Lock()
        self.closed = False
        self.x = xdisplay.Display(session.display_name)
        self.window = self.x.create_resource_object("window", wid)
        self.window.change_attributes(event_mask=mask)
        self.x.sync()
        self.threads = [threading.Thread(target=self._events, daemon=True)]

    def name_of(self, event):
        raise NotImplementedError

    def _add(self, stamp, name):
        with self.lock:
            self.events.append((stamp, name))

    def _events(self):
        try:
            while not self.closed:
                event = self.x.next_event()
                stamp = time.time()
                name = self.name_of(event)
                if name:
                    self._add(stamp, name)
        except Exception:
            pass  # the connection was closed

    def count(self):
        with self.lock:
            return len(self.events)

    def first(self, predicate, start=0):
        with self.lock:
            found = [e for e in self.events[start:] if predicate(e)]
        return found[0] if found else None

    def since(self, stamp):
        with self.lock:
            return [e for e in self.events if e[0] >= stamp]

    def close(self):
        self.closed = True
        try:
            self.x.close()
        except Exception:
            pass


class PropertyWatcher(_WindowEvents):
    """Events are (time, property name or event class name)."""

    def __init__(self, session, wid):
        super().__init__(session, wid, X.PropertyChangeMask | X.StructureNotifyMask)
        self.threads[0].start()

    def name_of(self, event):
        if event.type == X.PropertyNotify:
            return self.x.get_atom_name(event.atom)
        return type(event).__name__


class WindowWatcher(_WindowEvents):
    """Events are (time, "map" | "unmap" | "urgent" | "not urgent")."""

    def __init__(self, session, wid):
        super().__init__(session, wid, X.StructureNotifyMask)
        self.control = xdisplay.Display(session.display_name)
        self.recording = xdisplay.Display(session.display_name)
        if not self.control.has_extension("RECORD"):
            raise HarnessError("the X server has no RECORD extension")
        self.context = self.control.record_create_context(0, [record.AllClients], [{
            "core_requests": (CHANGE_PROPERTY, CHANGE_PROPERTY), "core_replies": (0, 0),
            "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0), "delivered_events": (0, 0),
            "device_events": (0, 0), "errors": (0, 0), "client_started": False, "client_died": False}])
        self.control.sync()
        self.threads.append(threading.Thread(target=self._record, daemon=True))
        for thread in self.threads:
            thread.start()

    def name_of(self, event):
        if event.type in (X.MapNotify, X.UnmapNotify):
            return "map" if event.type == X.MapNotify else "unmap"
        return None

    def _requests(self, reply):
        stamp = time.time()
        if reply.category != record.FromClient or reply.client_swapped:
            return
        data, pos = reply.data, 0
        while pos + 4 <= len(data):
            size = struct.unpack_from("=H", data, pos + 2)[0] * 4
            if size < 4:
                break
            if data[pos] == CHANGE_PROPERTY and size >= 28:
                window, prop = struct.unpack_from("=II", data, pos + 4)
                if window == self.wid and prop == WM_HINTS:
                    flags = struct.unpack_from("=I", data, pos + 24)[0]
                    self._add(stamp, "urgent" if flags & URGENCY else "not urgent")
            pos += size

    def _record(self):
        try:
            self.recording.record_enable_context(self.context, self._requests)
        except Exception:
            pass  # disabled, or the connection was closed

    def close(self):
        self.closed = True
        try:
            self.control.record_disable_context(self.context)
            self.control.sync()
        except Exception:
            pass
        for thread in self.threads[1:]:
            thread.join(5)
        for connection in (self.x, self.recording, self.control):
            try:
                connection.close()
            except Exception:
                pass
