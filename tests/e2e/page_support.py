"""Helpers for running the real clock page in the real program, on top of harness.py.

- RealPageProgram: a copy of the executable with the repository's html/ beside it. Its
  index.html gets one extra script, an observer that answers the probe server's "eval"
  commands and reports "loaded", so a test can read the page's state; the page itself is
  left as it is.
- Writing tavrin.ini with an alarms list, and reading the list back.
- A watcher that records the map events of one window and each urgency hint written to it.
- Where WebKitGTK keeps localStorage under the private HOME, and reading it.
"""

import datetime
import json
import math
import os
import shutil
import sqlite3
import struct
import subprocess
import threading
import time

import harness  # first: it makes sure that Xlib can be imported
from harness import parse_settings, wait_for
from Xlib import X
from Xlib import display as xdisplay
from Xlib.ext import record

OBSERVER_FILE = "e2e-observer.js"

OBSERVER_JS = r"""(function () {
  "use strict";
  var BASE = "http://127.0.0.1:@PORT@", RUN = "@RUN@";
  var page = Math.random().toString(36).slice(2), seq = 0;
  function send(kind, data) {
    var x = new XMLHttpRequest();
    x.open("POST", BASE + "/report/" + RUN, true);
    x.setRequestHeader("Content-Type", "text/plain");
    x.send(JSON.stringify({kind: kind, page: page, seq: seq++, t: Date.now(), data: data}));
  }
  function run(cmd) {
    if (cmd.op !== "eval") return;
    var value;
    try { value = String((0, eval)(cmd.js)); } catch (e) { value = "error: " + e; }
    send("result", {id: cmd.id, value: value});
  }
  function poll() {
    var x = new XMLHttpRequest();
    x.open("GET", BASE + "/poll/" + RUN + "?page=" + page, true);
    x.onload = function () {
      var cmds = [];
      try { cmds = JSON.parse(x.responseText); } catch (e) {}
      cmds.forEach(run);
      poll();
    };
    x.onerror = function () { setTimeout(poll, 250); };
    x.send();
  }
  // After the page's own start-up, which runs on DOMContentLoaded.
  window.addEventListener("load", function () {
    send("loaded", {href: location.href, title: document.title});
    poll();
  });
})();
"""


def copy_clock_page(folder, probe=None, run_id=None):
    """Copies the repository's html/ into folder/html; with a probe, adds the observer."""
    source = os.path.join(harness.REPO, "html")
    target = os.path.join(folder, "html")
    if os.path.exists(target):
        shutil.rmtree(target)
    shutil.copytree(source, target)
    if probe is None:
        return target
    with open(os.path.join(target, OBSERVER_FILE), "w", encoding="utf-8") as f:
        f.write(OBSERVER_JS.replace("@PORT@", str(probe.port)).replace("@RUN@", run_id))
    index = os.path.join(target, "index.html")
    with open(index, encoding="utf-8") as f:
        html = f.read()
    if html.count("</body>") != 1:
        raise harness.HarnessError("the clock page has no single </body> to put the observer before")
    with open(index, "w", encoding="utf-8") as f:
        f.write(html.replace("</body>", f'<script src="{OBSERVER_FILE}"></script>\n</body>'))
    return target


class RealPageProgram(harness.Program):
    """The program with the real clock page (plus the observer) as html/index.html."""

    def __init__(self, session, args=(), ini=None, env=None):
        super().__init__(session, args, ini=ini, pages=(), env=env)
        copy_clock_page(self.folder, self.probe, self.run_id)
        self.page = None  # the observer's id for the current document

    def start(self):
        self.page = None
        return super().start()

    def wait_page(self, timeout=40):
        """Waits for the window and for the page's "loaded" report after the last start."""
        mark = self.report_count()
        self.wait_window()
        # The report may have come before the window was viewable: look from the last start on.
        loaded = [r for r in self.reports("loaded") if r["received"] >= self.started_wall]
        report = loaded[-1] if loaded else self.wait_report("loaded", timeout=timeout, after=mark)
        self.page = report["page"]
        return report

    def js(self, expression, timeout=20):
        """The value of `expression` in the current document, as a string. Addressed to the
        document, since a poll of an ended program may still be open at the probe server."""
        mark = self.report_count()
        ident = self.command("eval", page=self.page, js=expression)
        return self.wait_report("result", lambda r: r["data"]["id"] == ident, timeout, after=mark)["data"]["value"]

    def wait_js(self, expression, expected, timeout=20, what=None):
        """Waits until `expression` evaluates to `expected` (a string) in the page."""
        seen = []

        def check():
            seen.append(self.js(expression))
            return seen[-1] == expected
        try:
            wait_for(check, timeout, what or f"{expression} == {expected!r}", interval=0.1)
        except harness.HarnessError as e:
            raise AssertionError(f"{e}; last value {seen[-1] if seen else None!r}") from None


AUDIO_PAGE = r"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tavrin</title></head><body>
<script>
(function () {
  "use strict";
  var BASE = "http://127.0.0.1:@PORT@", RUN = "@RUN@";
  var ctx = null, error = "";
  try { ctx = new AudioContext(); } catch (e) { error = String(e); }
  var states = [ctx ? ctx.state : "none"];
  if (ctx) ctx.onstatechange = function () { states.push(ctx.state); };
  setTimeout(function () {
    var x = new XMLHttpRequest();
    x.open("POST", BASE + "/report/" + RUN, true);
    x.setRequestHeader("Content-Type", "text/plain");
    // Leaving the page before the report is through would cancel it.
    x.onloadend = function () {
      var next = location.pathname.endsWith("/index.html") ? (location.search ? null : "other.html")
                                                            : "index.html?again=1";
      if (next) location.href = next;
    };
    x.send(JSON.stringify({kind: "audio", page: "audio", seq: 0, t: Date.now(),
                           data: {href: location.href, state: ctx ? ctx.state : "none", states: states, error: error}}));
  }, 1500);
})();
</script></body></html>
"""


def write_audio_pages(program):
    """html/index.html and html/other.html, each making an AudioContext as it loads and reporting
    its state 1.5 s later; index.html goes on to other.html, which comes back to index.html?again=1."""
    folder = os.path.join(program.folder, "html")
    os.makedirs(folder, exist_ok=True)
    page = AUDIO_PAGE.replace("@PORT@", str(program.probe.port)).replace("@RUN@", program.run_id)
    for name in ("index.html", "other.html"):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(page)


# ----------------------------------------------------------------------------------------------
# tavrin.ini


def alarm_item(hhmm, handled_ms):
    """One switched-on one-time alarm in the page's stored form (version 1); occurrences up to
    `handled_ms` count as done."""
    return {"v": 1, "id": "a1", "time": hhmm, "label": "End to end", "days": [], "enabled": True,
            "snooze": 10, "skipNext": None, "snoozeUntil": None, "handled": int(handled_ms), "missed": None}


def ini_with_alarms(items):
    return "[alarms]\nlist=" + json.dumps(items, separators=(",", ":"), ensure_ascii=False) + "\n"


def _unescape(value):
    # The library escapes backslashes and control characters in the values it writes.
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            nxt = value[i + 1]
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}.get(nxt, nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_settings(program):
    try:
        return parse_settings(program.read_ini())
    except FileNotFoundError:
        return None


def stored(program, group, key):
    parser = read_settings(program)
    if parser is None or not parser.has_option(group, key):
        return None
    return _unescape(parser.get(group, key))


def stored_alarms(program):
    text = stored(program, "alarms", "list")
    return None if text is None else json.loads(text)


def next_alarm_minute(zone, lead=40):
    """(local "HH:MM", epoch seconds) of the first whole minute in `zone` at least `lead` s away."""
    from zoneinfo import ZoneInfo
    # Zone offsets are whole minutes, so local minute boundaries fall on the epoch's.
    at = math.ceil((time.time() + lead) / 60) * 60
    return datetime.datetime.fromtimestamp(at, ZoneInfo(zone)).strftime("%H:%M"), at


# ----------------------------------------------------------------------------------------------
# Windows


URGENCY = 1 << 8  # XUrgencyHint
CHANGE_PROPERTY = 18  # the core request's opcode
WM_HINTS = 35  # a predefined atom


class WindowWatcher:
    """Records, as they happen, the map events of one window and every WM_HINTS value that a
    client writes to it, with the urgency bit.

    The toolkit clears the urgency hint as soon as the window has the focus, often before anyone
    could read the property back; the X server's RECORD extension sees each write itself."""

    def __init__(self, session, wid):
        self.wid = wid
        self.events = []  # (time.time(), "map" | "unmap" | "urgent" | "not urgent")
        self.lock = threading.Lock()
        self.closed = False
        self.x = xdisplay.Display(session.display_name)
        self.window = self.x.create_resource_object("window", wid)
        self.window.change_attributes(event_mask=X.StructureNotifyMask)
        self.x.sync()
        self.control = xdisplay.Display(session.display_name)
        self.recording = xdisplay.Display(session.display_name)
        if not self.control.has_extension("RECORD"):
            raise harness.HarnessError("the X server has no RECORD extension")
        self.context = self.control.record_create_context(0, [record.AllClients], [{
            "core_requests": (CHANGE_PROPERTY, CHANGE_PROPERTY), "core_replies": (0, 0),
            "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0), "delivered_events": (0, 0),
            "device_events": (0, 0), "errors": (0, 0), "client_started": False, "client_died": False}])
        self.control.sync()
        self.threads = [threading.Thread(target=self._events, daemon=True),
                        threading.Thread(target=self._record, daemon=True)]
        for thread in self.threads:
            thread.start()

    def _add(self, stamp, name):
        with self.lock:
            self.events.append((stamp, name))

    def _events(self):
        try:
            while not self.closed:
                event = self.x.next_event()
                if event.type in (X.MapNotify, X.UnmapNotify):
                    self._add(time.time(), "map" if event.type == X.MapNotify else "unmap")
        except Exception:
            pass  # the connection was closed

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

    def since(self, stamp):
        with self.lock:
            return [e for e in self.events if e[0] >= stamp]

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


def minimise(program, attempts=3):
    """Minimises the clock window; retried, since a focus request of the program's start-up
    that comes late can undo a minimise made right after it."""
    session, wid = program.session, program.main_wid
    for attempt in range(attempts):
        program.minimise()
        try:
            return wait_for(lambda: session.window_iconic(wid) and not session.window_mapped(wid),
                            5 if attempt < attempts - 1 else 20, "the window to be minimised")
        except harness.HarnessError:
            if attempt == attempts - 1:
                raise


def lit_pixels(session, wid, step=97):
    """How many of every `step`-th pixel of the window's client area are not near black: the page
    draws light on black, and the engine shows black until its first frame."""
    window = session.window(wid)
    geometry = window.get_geometry()
    data = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data
    return sum(1 for i in range(0, len(data) - 3, 4 * step) if max(data[i], data[i + 1], data[i + 2]) > 40)


def wait_painted(session, wid, timeout=20):
    """Waits until the window shows the page (some 50 sampled pixels lit); returns when."""
    wait_for(lambda: session.window_mapped(wid) and lit_pixels(session, wid) >= 50, timeout,
             "the page to be drawn in the window")
    return time.time()


def screenshot(session, path):
    """The whole screen as a PNG, for a person to look at."""
    subprocess.run(["import", "-window", "root", path], env=session.base_env(), check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


# ----------------------------------------------------------------------------------------------
# The engine's localStorage


def local_storage_files(home):
    """Every file under `home` in which WebKit may keep localStorage: the older one-file-per-origin
    form (localstorage/file__0.localstorage) and the newer storage/.../LocalStorage/ form."""
    found = []
    for folder, _, files in os.walk(home):
        for name in files:
            if name.endswith(".localstorage") or (os.path.basename(folder) == "LocalStorage" and
                                                  name.endswith(".sqlite3")):
                found.append(os.path.join(folder, name))
    return sorted(found)


def _text(value):
    if isinstance(value, bytes):
        # WebKit stores the values as UTF-16 blobs.
        return value.decode("utf-16-le", "replace")
    return value


def local_storage_value(path, key):
    """The value of `key` in one of WebKit's localStorage files, or None (also while the engine
    holds the file locked)."""
    try:
        return _local_storage_value(path, key)
    except sqlite3.Error:
        return None


def _local_storage_value(path, key):
    con = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    try:
        tables = [r[0] for r in con.execute("SELECT name FROM sqlite_master WHERE type='table'")]
        for table in tables:
            columns = [r[1] for r in con.execute(f'PRAGMA table_info("{table}")')]
            if "key" in columns and "value" in columns:
                for k, v in con.execute(f'SELECT key, value FROM "{table}"'):
                    if _text(k) == key:
                        return _text(v)
    finally:
        con.close()
    return None
