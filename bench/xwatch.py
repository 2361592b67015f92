"""Watches one contender's window on the X server: when it maps, when its first
face shows, and every rectangle drawn into it (X DAMAGE, raw rectangles)."""

import select
import time

from Xlib import X, Xatom, display, error
from Xlib.ext import damage
from Xlib.protocol import event as xevent

WRAP_MS = 1 << 32


class XWatch:
    def __init__(self, display_name):
        self.d = display.Display(display_name)
        # Windows vanish under us (and take their damage objects along): those errors are expected.
        self.d.set_error_handler(lambda err, req=None: None)
        if not self.d.has_extension("DAMAGE"):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.d.damage_query_version()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.PropertyChangeMask)
        self.atom = {name: self.d.intern_atom(name) for name in
                     ("_NET_CLIENT_LIST", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_PID",
                      "_TAVRIN_BENCH_PING")}
        self.d.flush()
        self.server_time_is_monotonic = self._check_server_clock()
        self.reset()

    def _check_server_clock(self):
        """X event times are the server's milliseconds; on Linux servers that is CLOCK_MONOTONIC.
        Trust them (they carry no delay from this process) only if a fresh event agrees."""
        self.root.change_property(self.atom["_TAVRIN_BENCH_PING"], Xatom.CARDINAL, 32, [1])
        self.d.flush()
        sent = time.monotonic()
        while time.monotonic() - sent < 2:
            ev = self.d.next_event()
            if ev.type == X.PropertyNotify and ev.atom == self.atom["_TAVRIN_BENCH_PING"]:
                got = time.monotonic()
                server = ev.time / 1000.0
                return sent - 0.05 <= server <= got + 0.05
        return False

    def reset(self):
        self.candidates = set()
        self.client = None
        self.damage_id = None
        self.mapped_at = None  # wall clock seconds
        self.face_at = None
        self.face_pending = False
        self.face_last_damage = None
        self.damage = []  # (wall clock seconds, pixels)
        self.rects = []  # (wall clock seconds, x, y, width, height)

    def _wall(self, server_ms):
        now_mono = time.monotonic()
        now_wall = time.time()
        if not self.server_time_is_monotonic:
            return now_wall
        behind_ms = (int(now_mono * 1000) - server_ms) % WRAP_MS
        return now_wall - behind_ms / 1000.0

    def client_list(self):
        prop = self.root.get_full_property(self.atom["_NET_CLIENT_LIST"], Xatom.WINDOW)
        return set(prop.value) if prop else set()

    def pump(self, until):
        """Handles events until the monotonic time `until`."""
        while True:
            if self.d.pending_events():
                self._handle(self.d.next_event())
                continue
            if self.face_pending:
                self._check_face()
                continue
            remaining = until - time.monotonic()
            if remaining <= 0:
                return
            select.select([self.d], [], [], remaining)

    def _handle(self, ev):
        if ev.type == X.CreateNotify and ev.parent == self.root and not ev.override:
            ev.window.change_attributes(event_mask=X.StructureNotifyMask)
            self.candidates.add(ev.window.id)
            self.d.flush()
        elif ev.type == X.MapNotify and self.client is None and ev.window.id in self.candidates:
            # The window manager's own frames are new top-level windows too; only its clients count.
            if ev.window.id in self.client_list():
                self.mapped_at = time.time()
                self._take_client(ev.window)
        elif self.client is None and self.candidates and (
                (ev.type == X.MapNotify and ev.event == self.root)
                or (ev.type == X.PropertyNotify and ev.atom == self.atom["_NET_CLIENT_LIST"])):
            # The window manager may map a new window before our interest in it reached the server;
            # its frame mapping or its client list changing still tells us when.
            self._find_mapped_candidate()
        elif ev.type == self.d.extension_event.DamageNotify:
            if self.client is not None and ev.drawable.id == self.client.id:
                t = self._wall(ev.timestamp)
                self.damage.append((t, ev.area.width * ev.area.height))
                self.rects.append((t, ev.area.x, ev.area.y, ev.area.width, ev.area.height))
                if self.face_at is None:
                    self.face_pending = True
                    self.face_last_damage = t

    def _find_mapped_candidate(self):
        for wid in sorted(self.candidates & self.client_list()):
            window = self.d.create_resource_object("window", wid)
            try:
                viewable = window.get_attributes().map_state == X.IsViewable
            except error.XError:
                self.candidates.discard(wid)
                continue
            if viewable:
                self.mapped_at = time.time()
                self._take_client(window)
                return

    def _take_client(self, window):
        self.client = window
        self.damage_id = window.damage_create(damage.DamageReportRawRectangles)
        self.face_pending = True
        self.face_last_damage = time.time()
        self.d.flush()

    def _check_face(self):
        """The first face is the first window content that is not one flat colour."""
        self.face_pending = False
        try:
            geom = self.client.get_geometry()
            data = self.client.get_image(0, 0, geom.width, geom.height, X.ZPixmap, 0xFFFFFFFF).data
        except error.XError:
            return
        pixel = data[:4]
        if data.count(pixel) * 4 != len(data):
            self.face_at = self.face_last_damage

    def geometry(self):
        """(x, y, width, height) of the client window on the screen."""
        geom = self.client.get_geometry()
        pos = self.client.translate_coords(self.root, 0, 0)
        return (-pos.x, -pos.y, geom.width, geom.height)

    def screen_size(self):
        s = self.d.screen()
        return (s.width_in_pixels, s.height_in_pixels)

    def request_fullscreen(self):
        """Asks the window manager for full screen, as a user's key binding would."""
        ev = xevent.ClientMessage(
            window=self.client, client_type=self.atom["_NET_WM_STATE"],
            data=(32, [1, self.atom["_NET_WM_STATE_FULLSCREEN"], 0, 1, 0]))
        self.root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.flush()

    def forget_client(self):
        if self.damage_id is not None:
            try:
                self.d.damage_destroy(self.damage_id)
                self.d.sync()
            except error.XError:
                pass
        self.reset()

    def wm_running(self):
        prop = self.root.get_full_property(self.d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        return bool(prop and prop.value)

    def describe(self):
        return (f"{len(self.candidates)} new top-level windows, client {self.client and hex(self.client.id)}, "
                f"mapped {self.mapped_at is not None}, {len(self.damage)} damage events")

    def close(self):
        self.d.close()
