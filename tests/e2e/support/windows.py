"""Reading and asking for things of X windows, through the session's own connection (`x`, `root`):
the managed clients, their properties and geometry, the window manager's messages, the X screen
saver."""

from Xlib import X, Xatom
from Xlib.ext import screensaver as xscreensaver
from Xlib.protocol import event


class WindowQueries:
    """Mixed into a session that has an open X connection `x` and its `root` window."""

    def atom(self, name):
        return self.x.intern_atom(name)

    def atom_name(self, atom):
        return self.x.get_atom_name(atom)

    def set_x_screen_saver(self, timeout, interval):
        self.x.set_screen_saver(timeout, interval, X.DefaultBlanking, X.DefaultExposures)
        self.x.sync()

    def reset_x_screen_saver(self):
        self.x.force_screen_saver(X.ScreenSaverReset)
        self.x.sync()

    def x_screen_saver_on(self):
        return self.root.screensaver_query_info().state == xscreensaver.StateOn

    def client_windows(self):
        prop = self.root.get_full_property(self.atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        return list(prop.value) if prop else []

    def window(self, wid):
        return self.x.create_resource_object("window", wid)

    def window_pid(self, wid):
        prop = self.window(wid).get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL)
        return prop.value[0] if prop else None

    def window_title(self, wid):
        prop = self.window(wid).get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        if prop:
            return prop.value.decode("utf-8", "replace") if isinstance(prop.value, bytes) else str(prop.value)
        name = self.window(wid).get_wm_name()
        return name.decode("latin-1") if isinstance(name, bytes) else name

    def window_class(self, wid):
        return self.window(wid).get_wm_class()

    def window_state(self, wid):
        """Names of the atoms in _NET_WM_STATE."""
        prop = self.window(wid).get_full_property(self.atom("_NET_WM_STATE"), Xatom.ATOM)
        return {self.atom_name(a) for a in prop.value} if prop else set()

    def window_mapped(self, wid):
        return self.window(wid).get_attributes().map_state == X.IsViewable

    def window_iconic(self, wid):
        wm_state = self.atom("WM_STATE")
        prop = self.window(wid).get_full_property(wm_state, wm_state)
        return bool(prop) and prop.value[0] == 3  # IconicState

    def window_urgent(self, wid):
        hints = self.window(wid).get_wm_hints()
        return bool(hints) and bool(hints.flags & (1 << 8))  # XUrgencyHint

    def client_geometry(self, wid):
        """(x, y, width, height) of the window's client area in screen coordinates."""
        w = self.window(wid)
        g = w.get_geometry()
        pos = self.root.translate_coords(w, 0, 0)
        return (pos.x, pos.y, g.width, g.height)

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the window manager's decorations."""
        prop = self.window(wid).get_full_property(self.atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
        return tuple(prop.value) if prop else (0, 0, 0, 0)

    def frame_geometry(self, wid):
        x, y, w, h = self.client_geometry(wid)
        left, right, top, bottom = self.frame_extents(wid)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def active_window(self):
        prop = self.root.get_full_property(self.atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW)
        return prop.value[0] if prop and len(prop.value) else None

    def send_wm_message(self, wid, message, data):
        ev = event.ClientMessage(window=self.window(wid), client_type=self.atom(message),
                                 data=(32, (list(data) + [0] * 5)[:5]))
        self.root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.x.flush()

    def close_window(self, wid):
        """Asks the window manager to close the window, as its close button does."""
        self.send_wm_message(wid, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])
