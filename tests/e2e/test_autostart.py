"""The autostart entry that the page's toggle writes is one the desktop can start, from a folder of
any name: GLib (what GNOME's session starts it with) loads it and starts this copy of the program in
its own folder."""

import os
import signal

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402

from support.fixtures import E2ETestCase, main  # noqa: E402
from support.processes import descendants, kill_pids  # noqa: E402
from support.program import Program, windows_of  # noqa: E402
from support.waiting import wait_for  # noqa: E402


def processes_of(exe):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == exe:
                    found.append(int(entry))
            except OSError:
                continue
    return found


class AutostartTest(E2ETestCase):
    def program_in(self, name):
        """A program not yet started, in a folder of the given name."""
        program = Program(self.session)
        self.addCleanup(program.stop)
        folder = os.path.join(os.path.dirname(program.folder), name)
        os.rename(program.folder, folder)
        program.folder = program.cwd = folder
        program.exe = os.path.join(folder, "tavrin")
        program.ini_path = os.path.join(folder, "tavrin.ini")
        return program

    def test_the_desktop_starts_the_entry_from_any_folder(self):
        entry = os.path.join(self.session.base_env()["XDG_CONFIG_HOME"], "autostart", "tavrin.desktop")
        for name in ("my clock", "100% clock", "a=b%c d", "%f %u $HOME `x` \\q \"q\" 'q'"):
            with self.subTest(name):
                program = self.program_in(name)
                program.start()
                program.wait_window()
                program.wait_loaded()
                program.post("autostart:1")
                wait_for(lambda: os.path.exists(entry), 20, "the autostart entry written")
                program.stop()

                try:
                    info = Gio.DesktopAppInfo.new_from_filename(entry)
                except TypeError:  # the binding's answer to NULL
                    info = None
                with open(entry, encoding="utf-8") as f:
                    text = f.read()
                self.assertIsNotNone(info, f"GLib refused the entry:\n{text}")
                context = Gio.AppLaunchContext()
                for key, value in program.environment().items():
                    context.setenv(key, value)
                self.assertTrue(info.launch([], context))
                pids = wait_for(lambda: processes_of(program.exe), 30, "the program started by the entry")
                try:
                    self.assertEqual(os.readlink(f"/proc/{pids[0]}/cwd"), program.folder)
                    # Up and running, with its engine's processes: then they are all ended together.
                    wait_for(lambda: windows_of(self.session, pids[0]), 60, "the started program's window")
                finally:
                    for pid in pids:
                        below = descendants(pid)
                        os.kill(pid, signal.SIGTERM)
                        kill_pids(below)
                    wait_for(lambda: not processes_of(program.exe), 30, "the started program to end")
                os.remove(entry)


if __name__ == "__main__":
    main()
