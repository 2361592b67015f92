"""End-to-end harness: runs the real Tavrin executable under its own X server, window manager and
session bus, with a probe page in place of the clock page.

One Session per test file (Xvfb, openbox, dbus-daemon, a stand-in screen saver service and the
probe server); one fresh Program per test (a copy of the executable in its own folder, with its
own html/ and tavrin.ini). Everything is stopped by process id, also when a test fails.
"""

import configparser
import ctypes
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

try:
    from Xlib import X, Xatom
    from Xlib import display as xdisplay
    from Xlib import error as xerror
    from Xlib.ext import screensaver as xscreensaver
    import gi  # noqa: F401  (the stand-in service needs it; fail here rather than later)
except ImportError:
    # Debian's python3-xlib and python3-gi belong to the system interpreter; another python3
    # found first on PATH (a version manager's) would not see them.
    system_python = "/usr/bin/python3"
    if os.path.exists(system_python) and not os.environ.get("TAVRIN_E2E_REEXEC") and \
            os.path.realpath(sys.executable) != os.path.realpath(system_python):
        os.environ["TAVRIN_E2E_REEXEC"] = "1"
        os.execv(system_python, [system_python] + sys.argv)
    raise

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.environ.get("TAVRIN_SOURCE") or os.path.dirname(os.path.dirname(HERE))
EXE = os.environ.get("TAVRIN_EXE") or os.path.join(REPO, "build", "tavrin")

SCREEN_W, SCREEN_H = 1920, 1080
WINDOW_W, WINDOW_H = 1100, 820
APP_TITLE = "Tavrin"


class HarnessError(AssertionError):
    """A wait that timed out or a piece of the harness that did not come up."""


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns a true value; returns that value or fails with `what`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (xerror.XError, OSError, ValueError) as e:
            last_error = e
        if time.monotonic() >= deadline:
            extra = f" (last error: {last_error!r})" if last_error else ""
            raise HarnessError(f"timed out after {timeout:g} s waiting for {what}{extra}")
        time.sleep(interval)


_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # PR_SET_PDEATHSIG: nothing outlives a harness that is killed by a test runner's timeout.
    _libc.prctl(1, signal.SIGTERM, 0, 0, 0)


def spawn(argv, env=None, cwd=None, stdout=None, stderr=None, pass_fds=()):
    return subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=stderr, pass_fds=pass_fds, preexec_fn=_die_with_parent)


def descendants(pid):
    """Process ids below pid (children, grandchildren, ...), read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode("latin-1")
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def stop_process(proc, grace=5.0):
    """Ends a Popen by its pid: SIGTERM, then SIGKILL after `grace` seconds."""
    if proc is None or proc.poll() is not None:
        return
    try:
        proc.send_signal(signal.SIGTERM)
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(5)
    except ProcessLookupError:
        pass


def kill_pids(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def parse_settings(data):
    """Parses tavrin.ini in the library's INI form; raises on duplicate groups or entries."""
    parser = configparser.ConfigParser(interpolation=None, strict=True, delimiters=("=",),
                                       comment_prefixes=("#", ";"), empty_lines_in_values=False)
    parser.optionxform = str
    parser.read_string(data.decode("utf-8"))
    return parser


PROBE_PAGE = r"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tavrin probe</title>
<style>html,body{margin:0;height:100%;background:#102030;color:#e0e0e0;font:32px sans-serif}</style>
</head><body><p id="out">probe</p>
<script>
(function () {
  "use strict";
  var BASE = "http://127.0.0.1:@PORT@", RUN = "@RUN@";
  var page = Math.random().toString(36).slice(2), seq = 0;

  function send(kind, data) {
    var x = new XMLHttpRequest();
    x.open("POST", BASE + "/report/" + RUN, true);
    // text/plain keeps the request "simple": no CORS preflight.
    x.setRequestHeader("Content-Type", "text/plain");
    x.send(JSON.stringify({kind: kind, page: page, seq: seq++, t: Date.now(),
                           data: data === undefined ? null : data}));
  }
  function post(text) {
    if (!(window.tavrin && typeof window.tavrin.postMessage === "function")) return false;
    window.tavrin.postMessage(text);
    return true;
  }

  var lastAlarms = null;
  window.tavrinKey = function (name) {
    send("tavrinKey", {name: name, args: arguments.length, type: typeof name});
  };
  window.tavrinAlarms = function (list) {
    lastAlarms = list;
    send("tavrinAlarms", {list: list, args: arguments.length, type: typeof list});
    if (saver) saver.answered(list);
  };
  window.addEventListener("keydown", function (e) {
    send("keydown", {key: e.key, code: e.code, ctrlKey: e.ctrlKey, shiftKey: e.shiftKey,
                     altKey: e.altKey, metaKey: e.metaKey});
  }, true);
  document.addEventListener("visibilitychange", function () {
    send("visibility", {state: document.visibilityState});
  });

  var ticker = null;
  function startTicks() {
    if (ticker) return;
    ticker = setInterval(function () { send("tick", {now: Date.now()}); }, 1000);
  }

  // Saves alarms and time zones as fast as the program takes them: a burst of saves, then
  // "getalarms", whose answer (which must hold the burst's last list) starts the next burst.
  var saver = null;
  function saveLoop(base, burst, pad) {
    var n = base, filler = new Array(pad + 1).join("x"), pending = [], mismatches = [];
    function burstOnce() {
      for (var i = 0; i < burst; i++) {
        n++;
        post('alarms:[{"n":' + n + ',"at":"07:30","label":"' + filler + '"}]');
        post("timezone:Zone/" + n);
      }
      pending.push(n);
      post("getalarms");
      var mine = n;
      // Keeps saving even if an answer never comes; the test notices the missing answers.
      setTimeout(function () { if (pending[pending.length - 1] === mine) burstOnce(); }, 5000);
    }
    saver = {answered: function (list) {
      var expected = pending.shift();
      if (expected === undefined) return;
      if (list.indexOf('"n":' + expected + ",") < 0)
        mismatches.push({expected: expected, got: String(list).slice(0, 60)});
      if (pending.length === 0) setTimeout(burstOnce, 0);
    }};
    send("saving", {base: base});
    setInterval(function () { send("saved", {n: n, mismatches: mismatches.slice(0, 5)}); }, 100);
    burstOnce();
  }

  function run(cmd) {
    try {
      if (cmd.op === "post") {
        send("posted", {id: cmd.id, ok: cmd.texts.map(post)});
      } else if (cmd.op === "navigate") {
        location.href = cmd.url;
      } else if (cmd.op === "eval") {
        send("result", {id: cmd.id, value: String((0, eval)(cmd.js))});
      } else if (cmd.op === "ticks") {
        startTicks();
        send("result", {id: cmd.id, value: "ticking"});
      } else if (cmd.op === "saveloop") {
        saveLoop(cmd.base, cmd.burst, cmd.pad);
      } else if (cmd.op === "state") {
        send("state", {id: cmd.id, href: location.href, visibility: document.visibilityState,
                       hasFocus: document.hasFocus(), lastAlarms: lastAlarms,
                       hasTavrin: !!(window.tavrin && window.tavrin.postMessage)});
      }
    } catch (e) {
      send("error", {id: cmd.id, message: String(e)});
    }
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

  send("loaded", {href: location.href, title: document.title,
                  hasTavrin: !!(window.tavrin && window.tavrin.postMessage),
                  visibility: document.visibilityState, hasFocus: document.hasFocus()});
  poll();
})();
</script></body></html>
"""


class _QuietServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a page that goes away mid-request (reload, kill) is normal here


class ProbeServer:
    """Loopback HTTP server that the probe page reports to and takes its commands from."""

    def __init__(self):
        self.cond = threading.Condition()
        self.reports = {}   # run -> [report, ...] in arrival order
        self.commands = {}  # run -> [command, ...] not yet taken
        self.closed = False
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _reply(self, code, body=b"", ctype="text/plain"):
                self.send_response(code)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_OPTIONS(self):
                self._reply(204)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                parts = self.path.split("/")
                if len(parts) == 3 and parts[1] == "report":
                    try:
                        report = json.loads(body.decode("utf-8"))
                    except ValueError:
                        report = {"kind": "garbled", "raw": body.decode("utf-8", "replace")}
                    report["received"] = time.time()
                    server._add_report(parts[2], report)
                self._reply(204)

            def do_GET(self):
                path, _, query = self.path.partition("?")
                parts = path.split("/")
                if len(parts) == 3 and parts[1] == "poll":
                    page = dict(p.partition("=")[::2] for p in query.split("&") if p).get("page")
                    cmds = server._take_commands(parts[2], page, timeout=1.0)
                    self._reply(200, json.dumps(cmds).encode(), "application/json")
                elif len(parts) >= 3 and parts[1] == "page":
                    page = PROBE_PAGE.replace("@PORT@", str(server.port)).replace("@RUN@", parts[2])
                    self._reply(200, page.encode(), "text/html; charset=utf-8")
                else:
                    self._reply(404)

        self.httpd = _QuietServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        with self.cond:
            self.closed = True
            self.cond.notify_all()
        self.httpd.shutdown()
        self.httpd.server_close()

    def new_run(self):
        return uuid.uuid4().hex[:12]

    def page_html(self, run):
        return PROBE_PAGE.replace("@PORT@", str(self.port)).replace("@RUN@", run)

    def page_url(self, run):
        """The probe page served over http, for pages that need no file: address."""
        return f"http://127.0.0.1:{self.port}/page/{run}/index.html"

    def _add_report(self, run, report):
        with self.cond:
            self.reports.setdefault(run, []).append(report)
            self.cond.notify_all()

    def _take_commands(self, run, page, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                queue = self.commands.get(run, [])
                mine = [c for c in queue if c.get("page") in (None, page)]
                if mine or self.closed:
                    self.commands[run] = [c for c in queue if c not in mine]
                    return mine
                left = deadline - time.monotonic()
                if left <= 0:
                    return []
                self.cond.wait(left)

    def command(self, run, cmd):
        with self.cond:
            self.commands.setdefault(run, []).append(cmd)
            self.cond.notify_all()

    def get_reports(self, run, kind=None):
        with self.cond:
            found = list(self.reports.get(run, []))
        return [r for r in found if kind is None or r.get("kind") == kind]

    def wait_report(self, run, kind, match=None, timeout=30.0, after=0):
        """Waits for the first report of `kind` (from index `after` on) that `match` accepts."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                found = self.reports.get(run, [])
                for r in found[after:]:
                    if r.get("kind") == kind and (match is None or match(r)):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = [r.get("kind") for r in found]
                    raise HarnessError(f"timed out after {timeout:g} s waiting for a {kind!r} report "
                                       f"from the probe page (reports so far: {seen})")
                self.cond.wait(min(left, 0.5))


class Session:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="tavrin-e2e-")
        self.procs = []
        self.display_name = None
        self.x = None
        self.probe = None
        self.bus_address = None
        self.saver_log = os.path.join(self.tmp, "screensaver.jsonl")

    def start(self):
        try:
            self._start_x()
            self._start_wm()
            self._start_bus()
            self._start_screensaver()
            self.probe = ProbeServer()
        except BaseException:
            self.stop()
            raise
        return self

    def _spawn_logged(self, name, argv, stdout=None, pass_fds=()):
        """Starts a helper whose output (or stderr, when stdout is piped) goes to NAME.log."""
        with open(os.path.join(self.tmp, name + ".log"), "wb") as log:
            proc = spawn(argv, env=self.base_env(), stdout=stdout or log,
                         stderr=log if stdout else subprocess.STDOUT, pass_fds=pass_fds)
        self.procs.append(proc)
        return proc

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        try:
            self._spawn_logged("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
                                        "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-dpi", "96"],
                               pass_fds=(write_fd,))
            os.close(write_fd)
            text = b""
            deadline = time.monotonic() + 30
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                    raise HarnessError("Xvfb did not report its display number")
                chunk = os.read(read_fd, 64)
                if not chunk:
                    raise HarnessError("Xvfb ended before reporting its display number")
                text += chunk
        finally:
            os.close(read_fd)
        self.display_name = ":" + text.decode().strip()
        self.x = xdisplay.Display(self.display_name)
        self.root = self.x.screen().root

    def atom(self, name):
        return self.x.intern_atom(name)

    def atom_name(self, atom):
        return self.x.get_atom_name(atom)

    def base_env(self):
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND_", "DBUS_", "GDK_", "GTK_", "WEBKIT_"))
               and k not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        if self.display_name:
            env["DISPLAY"] = self.display_name
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _start_wm(self):
        wm = self._spawn_logged("openbox", ["openbox"])
        check = self.atom("_NET_SUPPORTING_WM_CHECK")

        def wm_up():
            if wm.poll() is not None:
                raise HarnessError("openbox ended at start")
            prop = self.root.get_full_property(check, Xatom.WINDOW)
            return prop is not None and len(prop.value) == 1
        wait_for(wm_up, 30, "openbox to manage the screen")

    def _start_bus(self):
        bus = self._spawn_logged("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"],
                                 stdout=subprocess.PIPE)
        if not select.select([bus.stdout], [], [], 30)[0]:
            raise HarnessError("dbus-daemon did not print its address")
        self.bus_address = bus.stdout.readline().decode().strip()
        if not self.bus_address:
            raise HarnessError("dbus-daemon ended at start")

    def _start_screensaver(self):
        open(self.saver_log, "w").close()
        saver = self._spawn_logged("screensaver", [sys.executable, os.path.join(HERE, "fake_screensaver.py"),
                                                   self.saver_log], stdout=subprocess.PIPE)
        if not select.select([saver.stdout], [], [], 30)[0] or saver.stdout.readline().strip() != b"ready":
            raise HarnessError("the stand-in screen saver service did not start")

    def stop(self):
        if self.probe:
            self.probe.close()
            self.probe = None
        if self.x:
            try:
                self.x.close()
            except Exception:
                pass
            self.x = None
        for proc in reversed(self.procs):
            stop_process(proc)
            for stream in (proc.stdout, proc.stderr):
                if stream:
                    stream.close()
        self.procs = []
        if not os.environ.get("TAVRIN_E2E_KEEP"):
            shutil.rmtree(self.tmp, ignore_errors=True)


    def saver_records(self, start=0):
        """Records of the stand-in service, from line `start` on."""
        with open(self.saver_log, encoding="utf-8") as f:
            lines = f.read().splitlines()
        return [json.loads(line) for line in lines[start:] if line.strip()]

    def saver_count(self):
        with open(self.saver_log, encoding="utf-8") as f:
            return sum(1 for line in f if line.strip())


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
        from Xlib.protocol import event
        ev = event.ClientMessage(window=self.window(wid), client_type=self.atom(message),
                                 data=(32, (list(data) + [0] * 5)[:5]))
        self.root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.x.flush()

    def close_window(self, wid):
        """Asks the window manager to close the window, as its close button does."""
        self.send_wm_message(wid, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])

    def xdotool(self, *args, timeout=30):
        subprocess.run(["xdotool", *args], env=self.base_env(), check=True, timeout=timeout,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Program:
    """A copy of the executable in its own folder with the probe page as html/index.html."""

    def __init__(self, session, args=(), ini=None, cwd=None, pages=("html/index.html",), env=None):
        self.session = session
        self.probe = session.probe
        self.folder = tempfile.mkdtemp(prefix="run-", dir=session.tmp)
        self.exe = os.path.join(self.folder, "tavrin")
        shutil.copy2(EXE, self.exe)
        self.run_id = self.probe.new_run()
        for page in pages:
            self.write_page(page)
        self.ini_path = os.path.join(self.folder, "tavrin.ini")
        if ini is not None:
            self.write_ini(ini)
        self.args = [str(a) for a in args]
        self.cwd = cwd or self.folder
        self.extra_env = env or {}
        self.proc = None
        self.main_wid = None
        self.saver_start = 0
        self.started_at = None
        self.started_wall = None
        self._next_id = 0


    def write_page(self, relpath):
        path = os.path.join(self.folder, relpath)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.probe.page_html(self.run_id))
        return path

    def write_ini(self, content):
        with open(self.ini_path, "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode("utf-8"))

    def read_ini(self):
        with open(self.ini_path, "rb") as f:
            return f.read()

    def file_url(self, relpath):
        return "file://" + os.path.join(self.folder, relpath)

    @property
    def stderr_path(self):
        return os.path.join(self.folder, "stderr.log")

    def stderr(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


    def start(self):
        self.saver_start = self.session.saver_count()
        env = self.session.base_env()
        env.update(self.extra_env)
        self.started_at = time.monotonic()
        self.started_wall = time.time()
        with open(os.path.join(self.folder, "stdout.log"), "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = spawn([self.exe, *self.args], env=env, cwd=self.cwd, stdout=out, stderr=err)
        return self

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"the program did not end within {timeout:g} s") from None

    def kill(self, sig=signal.SIGKILL):
        if self.running():
            self.proc.send_signal(sig)

    def stop(self):
        """Ends the program and the engine's processes below it, by process id."""
        if self.proc is None:
            return
        below = descendants(self.proc.pid) if self.running() else []
        stop_process(self.proc, grace=3)
        kill_pids(below)

    def assert_alive(self):
        if not self.running():
            raise AssertionError(f"the program ended with status {self.proc.returncode}; "
                                 f"stderr:\n{self.stderr()[-3000:]}")


    def windows(self):
        """(window id, title) of every managed top-level window of this process."""
        found = []
        for wid in self.session.client_windows():
            try:
                if self.session.window_pid(wid) == self.proc.pid:
                    found.append((wid, self.session.window_title(wid)))
            except xerror.XError:
                continue  # the window went away meanwhile
        return found

    def wait_window(self, title=APP_TITLE, timeout=30):
        """Waits until a window of this process titled `title` is managed and viewable."""
        def find():
            self.assert_alive()
            for wid, t in self.windows():
                if t == title and self.session.window_mapped(wid):
                    return wid
            return None
        wid = wait_for(find, timeout, f"a window titled {title!r}")
        if title == APP_TITLE:
            self.main_wid = wid
        return wid

    def dialogs(self):
        """Titles of this process's windows other than the clock window (its message boxes)."""
        return [t for wid, t in self.windows() if t != APP_TITLE]

    def wait_dialog(self, title, timeout=20):
        """Waits for a message box titled `title`. When none comes, moves the pointer once to tell
        a box that was never made from one that waits for an idle time that never came."""
        try:
            wait_for(lambda: title in self.dialogs(), timeout, f"a message box titled {title!r}")
        except HarnessError as e:
            self.session.xdotool("mousemove_relative", "--sync", "7", "7")
            self.session.xdotool("mousemove_relative", "--sync", "--", "-7", "-7")
            try:
                wait_for(lambda: title in self.dialogs(), 5, "")
            except HarnessError:
                raise e from None
            raise HarnessError(f"the message box {title!r} showed only after the pointer moved: "
                               "the program does not wake its idle handling after logging") from None

    def dismiss_dialogs(self, timeout=20):
        """Closes every message box of this process, as its close button would."""
        def gone():
            boxes = [wid for wid, t in self.windows() if t != APP_TITLE]
            for wid in boxes:
                self.session.close_window(wid)
            return not boxes
        wait_for(gone, timeout, "the message boxes to close", interval=0.3)

    def wait_geometry(self, expected, frame=False, timeout=20):
        """Waits until the client (or frame) geometry equals `expected`; returns the last seen."""
        get = self.session.frame_geometry if frame else self.session.client_geometry
        seen = []

        def check():
            seen.append(get(self.main_wid))
            return seen[-1] == tuple(expected)
        try:
            wait_for(check, timeout, "geometry")
        except HarnessError:
            pass
        return seen[-1] if seen else None

    def state(self):
        return self.session.window_state(self.main_wid)

    def activate(self):
        self.session.xdotool("windowactivate", "--sync", str(self.main_wid))

    def keys(self, *keys):
        """Focuses the clock window and types keys into the focused window, as a user would."""
        self.session.xdotool("windowactivate", "--sync", str(self.main_wid), "key", "--delay", "60", *keys)

    def minimise(self):
        self.session.xdotool("windowminimize", "--sync", str(self.main_wid))

    def close(self):
        self.session.close_window(self.main_wid)

    def close_and_wait(self, timeout=30):
        """Closes the clock window and returns the exit status; a message box that is still pending
        may show up on the way out, and is closed like the user would."""
        self.close()
        boxes_seen = []

        def ended():
            boxes = [wid for wid, title in self.windows() if title != APP_TITLE]
            for wid in boxes:
                self.session.close_window(wid)
            if boxes:
                boxes_seen.append(True)
            elif boxes_seen and self.proc.poll() is None:
                # A box that came up as the close was sent disabled the window and swallowed
                # the request; the user closes the window again.
                boxes_seen.clear()
                self.close()
            return self.proc.poll() is not None
        wait_for(ended, timeout, "the program to end after its window was closed", interval=0.2)
        return self.proc.returncode


    def reports(self, kind=None):
        return self.probe.get_reports(self.run_id, kind)

    def report_count(self):
        return len(self.probe.get_reports(self.run_id))

    def wait_report(self, kind, match=None, timeout=30, after=0):
        try:
            return self.probe.wait_report(self.run_id, kind, match, timeout, after)
        except HarnessError as e:
            if not self.running():
                raise AssertionError(f"{e}; the program ended with status {self.proc.returncode}; "
                                     f"stderr:\n{self.stderr()[-3000:]}") from None
            raise

    def wait_loaded(self, timeout=40, after=0):
        return self.wait_report("loaded", timeout=timeout, after=after)

    def command(self, op, page=None, **fields):
        self._next_id += 1
        cmd = dict(fields, op=op, id=self._next_id, page=page)
        self.probe.command(self.run_id, cmd)
        return self._next_id

    def post(self, *texts, page=None):
        """Has the page post each text through window.tavrin.postMessage; waits until it did."""
        mark = self.report_count()
        ident = self.command("post", page=page, texts=list(texts))
        r = self.wait_report("posted", lambda r: r["data"]["id"] == ident, after=mark)
        if not all(r["data"]["ok"]):
            raise AssertionError("the page has no window.tavrin.postMessage")
        return r

    def eval(self, js, timeout=20):
        mark = self.report_count()
        ident = self.command("eval", js=js)
        return self.wait_report("result", lambda r: r["data"]["id"] == ident, timeout, after=mark)["data"]["value"]

    def page_state(self, timeout=20):
        mark = self.report_count()
        ident = self.command("state")
        return self.wait_report("state", lambda r: r["data"]["id"] == ident, timeout, after=mark)["data"]

    def get_alarms(self, timeout=20):
        """Posts "getalarms" and returns the list that the program hands to window.tavrinAlarms.

        The answer passes through the program's event loop, so it also shows that the loop runs."""
        mark = self.report_count()
        self.post("getalarms")
        return self.wait_report("tavrinAlarms", timeout=timeout, after=mark)["data"]["list"]

    def screensaver_records(self):
        return self.session.saver_records(self.saver_start)


class E2ETestCase(unittest.TestCase):
    """One session per test class; every test starts its own program."""

    session = None

    @classmethod
    def setUpClass(cls):
        if not os.access(EXE, os.X_OK):
            raise HarnessError(f"no executable at {EXE}: build first or set TAVRIN_EXE")
        cls.session = Session().start()

    @classmethod
    def tearDownClass(cls):
        if cls.session:
            cls.session.stop()
            cls.session = None

    def launch(self, *args, ini=None, cwd=None, pages=("html/index.html",), env=None, start=True):
        program = Program(self.session, args, ini=ini, cwd=cwd, pages=pages, env=env)
        self.addCleanup(program.stop)
        if start:
            program.start()
        return program

    def launch_loaded(self, *args, **kw):
        """Starts the program and waits for its window and the probe page's first load."""
        program = self.launch(*args, **kw)
        program.wait_window()
        program.loaded = program.wait_loaded()
        return program


def main():
    unittest.main(verbosity=2)
