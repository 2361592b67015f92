"""The program under test: a copy of the executable in a folder of its own with the probe page as
html/index.html and its own tavrin.ini; starting it (also a second time, beside itself) and ending
it, its windows and message boxes, keys, and the probe page's commands."""

import os
import signal
import subprocess
import tempfile
import time

from Xlib import error as xerror

from .locations import EXE, copy_program
from .processes import descendants, kill_pids, spawn, stop_process
from .waiting import HarnessError, wait_for

WINDOW_W, WINDOW_H = 1100, 820
APP_TITLE = "Tavrin"


class Program:
    def __init__(self, session, args=(), ini=None, cwd=None, pages=("html/index.html",), env=None):
        self.session = session
        self.probe = session.probe
        self.folder = tempfile.mkdtemp(prefix="run-", dir=session.tmp)
        self.exe = copy_program(EXE, self.folder)
        self.pages = pages
        self.new_run()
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

    def new_run(self):
        """Gives the next start pages of a run of their own. The engine processes of a clock that was
        killed outlive it for a moment, and their page would go on taking the run's commands."""
        self.run_id = self.probe.new_run()
        for page in self.pages:
            self.write_page(page)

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

    # The process

    def environment(self, extra=None):
        """The session's desktop environment with this program's own variables (and `extra`)."""
        env = self.session.base_env()
        env.update(self.extra_env)
        env.update(extra or {})
        return env

    def start(self, wrap=None):
        """Starts the program; `wrap` turns its command line into the one run (a command that
        execs it, so that the process id stays the program's)."""
        self.saver_start = self.session.saver_count()
        argv = [self.exe, *self.args]
        env = self.environment()
        self.started_at = time.monotonic()
        self.started_wall = time.time()
        with open(os.path.join(self.folder, "stdout.log"), "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = spawn(wrap(argv) if wrap else argv, env=env, cwd=self.cwd, stdout=out, stderr=err)
        return self

    def start_again(self, env=None):
        """Starts the same executable in the same folder once more, beside the running one; returns
        the Popen. Its output goes to second-stdout.log / second-stderr.log in the folder."""
        with open(os.path.join(self.folder, "second-stdout.log"), "wb") as out, \
                open(os.path.join(self.folder, "second-stderr.log"), "wb") as err:
            return spawn([self.exe, *self.args], env=self.environment(env), cwd=self.cwd, stdout=out, stderr=err)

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

    # Its windows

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

    # The probe page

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

    def eval(self, js, timeout=20, page=None):
        mark = self.report_count()
        ident = self.command("eval", page=page, js=js)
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


def windows_of(session, pid):
    """Managed top-level windows of process `pid` (one that is not a Program's)."""
    found = []
    for wid in session.client_windows():
        try:
            if session.window_pid(wid) == pid:
                found.append(wid)
        except Exception:
            continue
    return found


def minimise(program, attempts=3):
    """Minimises the clock window; retried, since a focus request of the program's start-up
    that comes late can undo a minimise made right after it."""
    session, wid = program.session, program.main_wid
    for attempt in range(attempts):
        program.minimise()
        try:
            return wait_for(lambda: session.window_iconic(wid) and not session.window_mapped(wid),
                            5 if attempt < attempts - 1 else 20, "the window to be minimised")
        except HarnessError:
            if attempt == attempts - 1:
                raise
