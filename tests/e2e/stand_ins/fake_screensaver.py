#!/usr/bin/env python3
"""A stand-in for the desktop's org.freedesktop.ScreenSaver service on a private session bus.

Every call, and every caller that leaves the bus while it still holds inhibitions, is written as
one JSON object per line to the record file. Like the real services, the inhibitions of a caller
that leaves the bus are dropped.

Usage: fake_screensaver.py RECORD_FILE   (prints "ready" once the name is owned)
"""

import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.ScreenSaver"
PATHS = ("/org/freedesktop/ScreenSaver", "/ScreenSaver")
INTROSPECTION = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg name="application_name" type="s" direction="in"/>
      <arg name="reason_for_inhibit" type="s" direction="in"/>
      <arg name="cookie" type="u" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg name="cookie" type="u" direction="in"/>
    </method>
    <method name="GetActive">
      <arg name="active" type="b" direction="out"/>
    </method>
    <method name="SimulateUserActivity"/>
  </interface>
</node>
"""


class ScreenSaver:
    def __init__(self, record_path):
        self.out = open(record_path, "a", buffering=1, encoding="utf-8")
        self.next_cookie = 1000
        self.held = {}  # cookie -> unique bus name of the caller

    def record(self, event, **fields):
        fields.update(event=event, t=time.time())
        self.out.write(json.dumps(fields) + "\n")
        self.out.flush()

    def on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "Inhibit":
            app, reason = params.unpack()
            cookie = self.next_cookie
            self.next_cookie += 1
            self.held[cookie] = sender
            self.record("Inhibit", sender=sender, path=path, app=app, reason=reason, cookie=cookie)
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        elif method == "UnInhibit":
            (cookie,) = params.unpack()
            known = self.held.get(cookie) == sender
            if known:
                del self.held[cookie]
            self.record("UnInhibit", sender=sender, path=path, cookie=cookie, known=known)
            invocation.return_value(None)
        elif method == "GetActive":
            self.record(method, sender=sender, path=path)
            invocation.return_value(GLib.Variant("(b)", (False,)))
        else:
            self.record(method, sender=sender, path=path)
            invocation.return_value(None)

    def on_owner_changed(self, connection, sender, path, interface, signal, params):
        name, _old, new = params.unpack()
        if new or not name.startswith(":"):
            return
        cookies = sorted(c for c, owner in self.held.items() if owner == name)
        if cookies:
            for c in cookies:
                del self.held[c]
            self.record("vanished", sender=name, cookies=cookies)


def main():
    service = ScreenSaver(sys.argv[1])
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)

    def on_bus(connection, _name):
        for path in PATHS:
            connection.register_object(path, node.interfaces[0], service.on_call, None, None)
        connection.signal_subscribe(
            "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, service.on_owner_changed)

    def on_name(_connection, _name):
        print("ready", flush=True)

    def on_lost(_connection, _name):
        print("name lost", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
