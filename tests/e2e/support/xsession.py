"""An X server, a window manager and a session bus of their own, for tests and the bench.

Xvfb reports its display number through a pipe, openbox is up once it owns the screen's
_NET_SUPPORTING_WM_CHECK window, the bus prints its address. Everything is stopped by process id,
also when starting fails half way."""

import os
import select
import shutil
import subprocess
import tempfile
import time

from Xlib import Xatom
from Xlib import display as xdisplay

from .processes import spawn, stop_process
from .waiting import HarnessError, wait_for
from .windows import WindowQueries

SCREEN_W, SCREEN_H = 1920, 1080


class XSession(WindowQueries):
    """Xvfb, openbox and dbus-daemon; `x` and `root` are this process's own X connection.

    `xserver_preexec` runs in the X server's process before it starts (the bench puts it in a
    group of its own there); `dpi` and `wm_args` are passed to Xvfb and openbox."""

    def __init__(self, tmp=None, screen=(SCREEN_W, SCREEN_H), dpi=96, wm_args=(), xserver_preexec=None):
        self.tmp = tmp or tempfile.mkdtemp(prefix="tavrin-e2e-")
        self.owns_tmp = tmp is None
        self.screen_size = tuple(screen)
        self.dpi = dpi
        self.wm_args = list(wm_args)
        self.xserver_preexec = xserver_preexec
        self.procs = []
        self.xserver = None
        self.display_name = None
        self.x = None
        self.root = None
        self.bus_address = None

    def start(self):
        try:
            self._start_x()
            self._start_wm()
            self._start_bus()
        except BaseException:
            self.stop()
            raise
        return self

    def spawn_logged(self, name, argv, stdout=None, pass_fds=(), preexec=None):
        """Starts a helper whose output (or stderr, when stdout is piped) goes to NAME.log."""
        with open(os.path.join(self.tmp, name + ".log"), "wb") as log:
            proc = spawn(argv, env=self.base_env(), stdout=stdout or log,
                         stderr=log if stdout else subprocess.STDOUT, pass_fds=pass_fds, preexec=preexec)
        self.procs.append(proc)
        return proc

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        width, height = self.screen_size
        dpi = ["-dpi", str(self.dpi)] if self.dpi else []
        try:
            self.xserver = self.spawn_logged(
                "xvfb", ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
                         "-screen", "0", f"{width}x{height}x24", *dpi],
                pass_fds=(write_fd,), preexec=self.xserver_preexec)
            os.close(write_fd)
            write_fd = None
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
            if write_fd is not None:
                os.close(write_fd)
        self.display_name = ":" + text.decode().strip()
        self.x = xdisplay.Display(self.display_name)
        self.root = self.x.screen().root

    def _start_wm(self):
        wm = self.spawn_logged("openbox", ["openbox", *self.wm_args])
        check = self.atom("_NET_SUPPORTING_WM_CHECK")

        def wm_up():
            if wm.poll() is not None:
                raise HarnessError(f"openbox exited with status {wm.returncode} at start-up")
            prop = self.root.get_full_property(check, Xatom.WINDOW)
            return prop is not None and len(prop.value) == 1
        wait_for(wm_up, 30, "openbox to manage the screen")

    def _start_bus(self):
        bus = self.spawn_logged("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"],
                                stdout=subprocess.PIPE)
        if not select.select([bus.stdout], [], [], 30)[0]:
            raise HarnessError("dbus-daemon did not print its address")
        self.bus_address = bus.stdout.readline().decode().strip()
        if not self.bus_address:
            raise HarnessError("dbus-daemon ended at start")

    def base_env(self, home=None):
        """The environment of a desktop session on this display and bus, with a home folder and
        runtime folder of the session's own; nothing of the caller's desktop leaks in. `home` is
        another home folder (the bench gives each run a fresh one)."""
        home = home or os.path.join(self.tmp, "home")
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

    def xdotool(self, *args, timeout=30):
        subprocess.run(["xdotool", *args], env=self.base_env(), check=True, timeout=timeout,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def stop(self):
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
        if self.owns_tmp and not os.environ.get("TAVRIN_E2E_KEEP"):
            shutil.rmtree(self.tmp, ignore_errors=True)
