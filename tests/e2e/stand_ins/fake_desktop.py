#!/usr/bin/env python3
"""Stand-ins for KDE's power manager (org.kde.Solid.PowerManagement: scheduleWakeup,
clearWakeup) and the desktop's notification service (org.freedesktop.Notifications) on a private
session bus. Every call is written as one JSON object per line to the record file.

A call of org.tavrin.Control.Invoke(ID, ACTION) at /org/tavrin/Control emits ActionInvoked(ID,
ACTION) from the notification service, as a click on the notification's button would.

Usage: fake_desktop.py RECORD_FILE [power] [notifications]   (prints "ready" once the names are owned)
"""

import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

POWER = "org.kde.Solid.PowerManagement"
NOTIFY = "org.freedesktop.Notifications"
INTROSPECTION = {
    POWER: ("/org/kde/Solid/PowerManagement", """
<node>
  <interface name="org.kde.Solid.PowerManagement">
    <method name="scheduleWakeup">
      <arg name="service" type="s" direction="in"/>
      <arg name="path" type="o" direction="in"/>
      <arg name="timeout" type="x" direction="in"/>
      <arg name="cookie" type="u" direction="out"/>
    </method>
    <method name="clearWakeup">
      <arg name="cookie" type="i" direction="in"/>
    </method>
  </interface>
</node>"""),
    NOTIFY: ("/org/freedesktop/Notifications", """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>"""),
}
CONTROL = """
<node>
  <interface name="org.tavrin.Control">
    <method name="Invoke"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>"""


class Desktop:
    def __init__(self, record_path):
        self.out = open(record_path, "a", buffering=1, encoding="utf-8")
        self.next_id = 100
        self.connection = None

    def record(self, event, **fields):
        fields.update(event=event, t=time.time())
        self.out.write(json.dumps(fields) + "\n")
        self.out.flush()

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def on_call(self, connection, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "scheduleWakeup":
            service, callback_path, timeout = args
            cookie = self.new_id()
            self.record(method, sender=sender, service=service, path=callback_path, timeout=timeout, cookie=cookie)
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        elif method == "clearWakeup":
            self.record(method, sender=sender, cookie=args[0])
            invocation.return_value(None)
        elif method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = args
            nid = replaces or self.new_id()
            self.record(method, sender=sender, app=app, replaces=replaces, summary=summary, body=body,
                        actions=actions, timeout=timeout, id=nid, urgency=hints.get("urgency"))
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            self.record(method, sender=sender, id=args[0])
            invocation.return_value(None)
            self.emit("NotificationClosed", GLib.Variant("(uu)", (args[0], 3)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "tavrin-tests", "1", "1.2")))

    def emit(self, signal, params):
        self.connection.emit_signal(None, INTROSPECTION[NOTIFY][0], NOTIFY, signal, params)

    def on_control(self, connection, sender, path, interface, method, params, invocation):
        nid, action = params.unpack()
        self.emit("ActionInvoked", GLib.Variant("(us)", (nid, action)))
        self.record("invoked", id=nid, action=action)
        invocation.return_value(None)


def main():
    desktop = Desktop(sys.argv[1])
    names = [name for word, name in (("power", POWER), ("notifications", NOTIFY)) if word in sys.argv[2:]]
    loop = GLib.MainLoop()
    owned = set()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    desktop.connection = bus
    for name in names:
        path, xml = INTROSPECTION[name]
        node = Gio.DBusNodeInfo.new_for_xml(xml)
        bus.register_object(path, node.interfaces[0], desktop.on_call, None, None)

    def on_name(_connection, name):
        owned.add(name)
        if owned == set(names):
            print("ready", flush=True)

    def on_lost(_connection, name):
        print(f"name lost: {name}", file=sys.stderr, flush=True)
        loop.quit()

    for name in names:
        Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, on_name, on_lost)
    if not names:
        print("ready", flush=True)
    control = Gio.DBusNodeInfo.new_for_xml(CONTROL)
    bus.register_object("/org/tavrin/Control", control.interfaces[0], desktop.on_control, None, None)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
