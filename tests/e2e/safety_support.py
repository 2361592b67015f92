"""Helpers for the tests that an alarm is never lost, on top of harness.py: a second start of a
running program, the engine's web process, a stand-in web browser, a drag from another window,
and small preloaded shims."""

import os
import select
import signal
import subprocess
import time

import harness  # first: it makes sure that Xlib can be imported
from harness import HarnessError, descendants, spawn, wait_for


def start_again(program, env=None):
    """Starts the same executable in the same folder once more, beside the running one; returns
    the Popen. Its output goes to second-stdout.log / second-stderr.log in the folder."""
    full = program.session.base_env()
    full.update(program.extra_env)
    full.update(env or {})
    with open(os.path.join(program.folder, "second-stdout.log"), "wb") as out, \
            open(os.path.join(program.folder, "second-stderr.log"), "wb") as err:
        return spawn([program.exe, *program.args], env=full, cwd=program.cwd, stdout=out, stderr=err)


def windows_of(session, pid):
    found = []
    for wid in session.client_windows():
        try:
            if session.window_pid(wid) == pid:
                found.append(wid)
        except Exception:
            continue
    return found


def web_processes(program):
    """Process ids of the engine's web processes below the program."""
    found = []
    for pid in descendants(program.pid):
        try:
            with open(f"/proc/{pid}/comm", encoding="utf-8") as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    found.append(pid)
        except OSError:
            continue
    return found


def kill_web_process(program):
    """SIGKILLs the engine's web process (as the out-of-memory killer would); returns its pid."""
    pids = wait_for(lambda: web_processes(program), 20, "the engine's web process")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    return pids


class FakeBrowser:
    """The user's default web browser, as the desktop's settings name it: a script that writes each
    address it is asked to open to a file, and the engine settings it was started with to another."""

    # What the clock sets for its own engine only.
    ENGINE_VARIABLES = ("Malloc", "WEBKIT_DISABLE_COMPOSITING_MODE")

    def __init__(self, session):
        self.log = os.path.join(session.tmp, "browser.log")
        self.env_log = os.path.join(session.tmp, "browser-env.log")
        env = session.base_env()
        script = os.path.join(session.tmp, "fake-browser")
        shown = " ".join(f"{name}=${{{name}-unset}}" for name in self.ENGINE_VARIABLES)
        with open(script, "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"{shown}\" >> '{self.env_log}'\n"
                    f"printf '%s\\n' \"$1\" >> '{self.log}'\n")
        os.chmod(script, 0o755)
        apps = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "tavrin-test-browser.desktop"), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                    f"Exec={script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n")
        os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w", encoding="utf-8") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=tavrin-test-browser.desktop\n"
                    "x-scheme-handler/https=tavrin-test-browser.desktop\ntext/html=tavrin-test-browser.desktop\n")
        self.env = {"BROWSER": script}

    def opened(self):
        return self._lines(self.log)

    def environments(self):
        """Per start, the engine variables as the browser saw them ("Malloc=unset ...")."""
        return self._lines(self.env_log, whole=True)

    @staticmethod
    def _lines(path, whole=False):
        try:
            with open(path, encoding="utf-8") as f:
                return f.read().splitlines() if whole else f.read().split()
        except FileNotFoundError:
            return []


class DragSource:
    """A window of another program that offers `uri` for dragging (see drag_source.py)."""

    TITLE = "Tavrin drag source"

    def __init__(self, session, uri):
        self.session = session
        self.proc = spawn(["/usr/bin/python3", os.path.join(harness.HERE, "drag_source.py"), uri],
                          env=session.base_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if not select.select([self.proc.stdout], [], [], 30)[0] or self.proc.stdout.readline().strip() != b"ready":
            self.close()
            raise HarnessError("the drag source did not come up")
        self.wid = wait_for(lambda: next((w for w in session.client_windows()
                                          if session.window_title(w) == self.TITLE), None), 20, "the drag source")

    def drag_to(self, wid):
        """Drags from the source's label to the middle of window `wid` as a hand on a mouse would."""
        sx, sy, sw, sh = self.session.client_geometry(self.wid)
        tx, ty, tw, th = self.session.client_geometry(wid)
        start, end = (sx + sw // 2, sy + sh // 2), (tx + tw // 2, ty + th // 2)
        self.session.xdotool("mousemove", "--sync", str(start[0]), str(start[1]))
        self.session.xdotool("mousedown", "1")
        steps = 25
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.session.xdotool("mousemove", str(x), str(y))
            time.sleep(0.04)
        time.sleep(0.5)
        self.session.xdotool("mouseup", "1")
        # The source hears when the drag is over, dropped or refused.
        if select.select([self.proc.stdout], [], [], 10)[0]:
            return self.proc.stdout.readline().strip().decode()
        return ""

    def close(self):
        harness.stop_process(self.proc)
        if self.proc.stdout:
            self.proc.stdout.close()


class OwnEtc:
    """A copy of /etc that programs see in its place (in a mount namespace of their own), so a
    test can change the system's time zone as timedatectl does (a new /etc/localtime link renamed
    over the old one) without touching the machine's own."""

    def __init__(self, session, zone):
        self.path = os.path.join(session.tmp, "etc")
        if not os.path.isdir(self.path):
            subprocess.run(["cp", "-a", "/etc", self.path], check=True)
        self.set_zone(zone)

    def set_zone(self, zone):
        link = os.path.join(self.path, "localtime")
        temporary = link + ".new"
        if os.path.lexists(temporary):
            os.unlink(temporary)
        os.symlink(f"/usr/share/zoneinfo/{zone}", temporary)
        os.rename(temporary, link)
        with open(os.path.join(self.path, "timezone.new"), "w", encoding="utf-8") as f:
            f.write(zone + "\n")
        os.rename(os.path.join(self.path, "timezone.new"), os.path.join(self.path, "timezone"))

    def command(self, argv):
        """argv run with this copy mounted on /etc, in a mount namespace of its own."""
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                'mount --bind "$0" /etc && exec "$@"', self.path, *argv]


def start_in(program, etc):
    """Starts `program` as Program.start does, but seeing `etc` as /etc."""
    program.saver_start = program.session.saver_count()
    env = program.session.base_env()
    env.update(program.extra_env)
    program.started_at = time.monotonic()
    program.started_wall = time.time()
    with open(os.path.join(program.folder, "stdout.log"), "wb") as out, open(program.stderr_path, "wb") as err:
        program.proc = spawn(etc.command([program.exe, *program.args]), env=env, cwd=program.cwd,
                             stdout=out, stderr=err)
    return program
