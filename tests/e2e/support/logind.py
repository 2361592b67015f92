"""A bus of its own that the program takes for the system bus (DBUS_SYSTEM_BUS_ADDRESS), with this
process in logind's place on it: it owns org.freedesktop.login1 and sends PrepareForSleep as logind
does before a suspend (true) and after the resume (false). Nothing is suspended."""

import select
import subprocess

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from .processes import stop_process  # noqa: E402
from .waiting import HarnessError  # noqa: E402

LOGIN = "org.freedesktop.login1"
# DBUS_NAME_FLAG_DO_NOT_QUEUE; the answer DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER.
DO_NOT_QUEUE, PRIMARY_OWNER = 4, 1


class LogindStandIn:
    def __init__(self, session):
        self.proc = session.spawn_logged(
            "system-bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"],
            stdout=subprocess.PIPE)
        self.bus = None
        try:
            if not select.select([self.proc.stdout], [], [], 30)[0]:
                raise HarnessError("the stand-in system bus did not print its address")
            self.address = self.proc.stdout.readline().decode().strip()
            if not self.address:
                raise HarnessError("the stand-in system bus ended at start")
            self.bus = Gio.DBusConnection.new_for_address_sync(
                self.address,
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
            reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "RequestName", GLib.Variant("(su)", (LOGIN, DO_NOT_QUEUE)),
                                       GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 10000, None)
            if reply.unpack()[0] != PRIMARY_OWNER:
                raise HarnessError(f"could not own {LOGIN} on the stand-in system bus")
        except BaseException:
            self.stop()
            raise

    @property
    def env(self):
        """What the program's environment needs to find this bus as its system bus."""
        return {"DBUS_SYSTEM_BUS_ADDRESS": self.address}

    def prepare_for_sleep(self, going_to_sleep):
        self.bus.emit_signal(None, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                             GLib.Variant("(b)", (going_to_sleep,)))
        self.bus.flush_sync(None)

    def stop(self):
        if self.bus is not None:
            self.bus.close_sync(None)
            self.bus = None
        stop_process(self.proc)
        if self.proc.stdout:
            self.proc.stdout.close()
