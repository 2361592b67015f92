"""One clock per settings file, whoever else is on the machine: another user cannot keep the clock
from starting, a session without a usable runtime folder still finds its clock, a clock that hangs
is reported (by a message that closes itself) and never joined by a second one, and the same file
reached by another name or from another network namespace is claimed once. A save goes to the
file that is read, leaves a file it may not change as it is, and keeps each untouched line's bytes."""

import os
import signal
import subprocess
import sys
import tempfile

from support.fixtures import E2ETestCase, main
from support.processes import descendants, kill_pids, spawn, stop_process
from support.program import APP_TITLE, windows_of
from support.waiting import wait_for

WARNING = "Tavrin Warning"
ERROR = "Tavrin Error"
NOBODY = 65534


def old_claim_name(path, uid):
    """The name the clock once claimed for a settings file: FNV-1a of its real path, per user."""
    value = 1469598103934665603
    for byte in os.path.realpath(path).encode():
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return f"tavrin/{uid}/{value:016x}"


# Run as another user on a file all may write (handed open, as the test's folders are closed to
# others): takes a write lock of one kind on all of it (lockf, a process's; F_OFD_SETLK, an open
# file's, as a clock takes), then waits to be ended.
WRITE_HOLDER = """
import fcntl, os, struct, sys, time
kind = sys.argv[2]
fd = int(sys.argv[1])
if kind == "lockf":
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
else:
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi", fcntl.F_WRLCK, 0, 0, 0, 0))
print("ready", flush=True)
time.sleep(3600)
"""


# Run as another user: takes every lock that user can get on the file it was handed (read locks of
# both kinds) and listens on the name the clock once used, then waits to be ended.
HOLDER = """
import fcntl, socket, sys, time
fd = int(sys.argv[1])
fcntl.lockf(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind("\\0" + sys.argv[2])
s.listen(8)
print("ready", flush=True)
time.sleep(3600)
"""


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


class Start:
    """Another start of the program, by a command of the test's own (the same executable)."""

    def __init__(self, test, program, argv=None, exe=None):
        self.session = test.session
        env = self.session.base_env()
        env.update(program.extra_env)
        folder = os.path.dirname(exe or program.exe)
        self.err_path = os.path.join(folder, "start-stderr.log")
        with open(self.err_path, "wb") as err:
            self.proc = spawn(argv or [exe or program.exe], env=env, cwd=folder,
                              stdout=subprocess.DEVNULL, stderr=err)
        test.addCleanup(self.stop)

    def stop(self):
        below = descendants(self.proc.pid) if self.proc.poll() is None else []
        stop_process(self.proc, grace=3)
        kill_pids(below)

    def titles(self):
        found = []
        for wid in windows_of(self.session, self.proc.pid):
            try:
                found.append(self.session.window_title(wid))
            except Exception:
                continue
        return found

    def stderr(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return f.read()[-2000:]

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the start still runs after {timeout} s, with windows {self.titles()}") from None

    def wait_refusal(self):
        """The start tells the user that a clock runs on the file but does not answer, shows no clock
        of its own, and ends with a failure once the message is closed."""
        def told():
            if self.proc.poll() is not None:
                raise AssertionError(f"the start ended with status {self.proc.returncode} and told nobody; "
                                     f"stderr:\n{self.stderr()}")
            return ERROR in self.titles()
        wait_for(told, 30, "the start's message that the clock does not answer")
        self.assertNoClock()
        for wid in windows_of(self.session, self.proc.pid):
            self.session.close_window(wid)
        status = self.wait_exit()
        if status == 0:
            raise AssertionError("a refused start ended successfully")

    def assertNoClock(self):
        if APP_TITLE in self.titles():
            raise AssertionError("the start opened a second clock")


class OneClockTest(E2ETestCase):
    def clocks(self):
        return [w for w in self.session.client_windows() if self.session.window_title(w) == APP_TITLE]

    def test_another_user_cannot_keep_the_clock_from_starting(self):
        program = self.launch(ini='[alarms]\nlist=["mine"]\n', start=False)
        fd = os.open(program.ini_path, os.O_RDONLY)
        self.addCleanup(os.close, fd)
        holder = spawn([sys.executable, "-c", HOLDER, str(fd), old_claim_name(program.ini_path, os.getuid())],
                       pass_fds=(fd,), preexec=as_nobody, stdout=subprocess.PIPE)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(stop_process, holder)
        self.assertEqual(holder.stdout.readline().strip(), b"ready")

        program.start()
        program.wait_window()
        program.wait_loaded()
        self.assertEqual(program.get_alarms(), '["mine"]')
        self.assertEqual(program.dialogs(), [])
        program.assert_alive()

    def test_a_lock_of_another_user_on_a_file_all_may_write_is_not_a_clock(self):
        for kind in ("lockf", "ofd"):
            with self.subTest(kind):
                program = self.launch(ini='[alarms]\nlist=["mine"]\n', start=False)
                os.chmod(program.ini_path, 0o666)
                os.chmod(program.folder, 0o755)
                fd = os.open(program.ini_path, os.O_RDWR)
                self.addCleanup(os.close, fd)
                holder = spawn([sys.executable, "-c", WRITE_HOLDER, str(fd), kind], pass_fds=(fd,),
                               preexec=as_nobody, stdout=subprocess.PIPE)
                self.addCleanup(holder.stdout.close)
                self.addCleanup(stop_process, holder)
                self.assertEqual(holder.stdout.readline().strip(), b"ready")
                program.start()
                program.wait_window()
                program.wait_loaded()
                self.assertEqual(program.get_alarms(), '["mine"]')
                self.assertEqual(program.dialogs(), [])
                # Still one clock: a second start brings it forward.
                again = Start(self, program)
                self.assertEqual(again.wait_exit(), 0, again.stderr())
                again.assertNoClock()
                program.stop()
                stop_process(holder)

    def test_without_a_usable_runtime_folder_a_second_start_finds_the_clock(self):
        others = tempfile.mkdtemp(dir=self.session.tmp)
        os.chown(others, NOBODY, NOBODY)
        open_to_all = tempfile.mkdtemp(dir=self.session.tmp)
        os.chmod(open_to_all, 0o755)
        cases = [("unset", ["env", "-u", "XDG_RUNTIME_DIR"]),
                 ("another user's folder", ["env", f"XDG_RUNTIME_DIR={others}"]),
                 ("a folder others may enter", ["env", f"XDG_RUNTIME_DIR={open_to_all}"])]
        for name, prefix in cases:
            with self.subTest(name):
                program = self.launch(ini='[alarms]\nlist=["06:30"]\n', start=False)
                program.start(wrap=lambda argv: [*prefix, *argv])
                program.wait_window()
                program.wait_loaded()
                self.assertEqual(program.dialogs(), [])
                for starter in (prefix, []):  # the same environment, and the session's own
                    again = Start(self, program, argv=[*starter, program.exe])
                    self.assertEqual(again.wait_exit(), 0, again.stderr())
                    again.assertNoClock()
                self.assertEqual(self.clocks(), [program.main_wid])
                self.assertEqual(program.get_alarms(), '["06:30"]')
                program.stop()

    def test_the_message_that_a_clock_does_not_answer_closes_itself(self):
        program = self.launch_loaded()
        os.kill(program.pid, signal.SIGSTOP)
        self.addCleanup(program.kill, signal.SIGCONT)
        try:
            start = Start(self, program)
            wait_for(lambda: ERROR in start.titles(), 30, "the start's message that the clock does not answer")
            # Nobody closes it: the start still ends, with a failure.
            self.assertNotEqual(start.wait_exit(120), 0)
            start.assertNoClock()
        finally:
            os.kill(program.pid, signal.SIGCONT)
        program.get_alarms()
        program.assert_alive()

    def test_a_clock_that_does_not_answer_is_reported_and_never_joined(self):
        program = self.launch_loaded(ini='[alarms]\nlist=["06:30"]\n')
        os.kill(program.pid, signal.SIGSTOP)
        self.addCleanup(program.kill, signal.SIGCONT)
        try:
            for _ in range(2):
                Start(self, program).wait_refusal()
        finally:
            os.kill(program.pid, signal.SIGCONT)
        # The clock that was stopped goes on, alone, with its list.
        self.assertEqual(program.get_alarms(), '["06:30"]')
        self.assertEqual(self.clocks(), [program.main_wid])
        program.assert_alive()

    def test_the_same_file_by_another_name_is_claimed_once(self):
        with self.subTest("a hard link in another folder"):
            first = self.launch_loaded(ini='[alarms]\nlist=["first"]\n')
            other = self.launch(start=False)
            os.link(first.ini_path, other.ini_path)
            Start(self, other).wait_refusal()
            self.assertEqual(first.get_alarms(), '["first"]')
            first.stop()

        with self.subTest("a link whose file was made after the clock started"):
            target = os.path.join(tempfile.mkdtemp(dir=self.session.tmp), "tavrin.ini")
            first = self.launch(start=False)
            os.symlink(target, first.ini_path)
            first.start()
            first.wait_window()
            first.wait_loaded()
            with open(target, "w", encoding="utf-8") as f:
                f.write('[alarms]\nlist=["made"]\n')
            again = Start(self, first)
            self.assertEqual(again.wait_exit(), 0, again.stderr())
            again.assertNoClock()
            self.assertEqual(self.clocks(), [first.main_wid])
            first.stop()

        with self.subTest("a start in another network namespace"):
            if os.geteuid() != 0:
                self.skipTest("unshare -n needs root")
            first = self.launch_loaded()
            again = Start(self, first, argv=["unshare", "-n", first.exe])
            self.assertEqual(again.wait_exit(), 0, again.stderr())
            again.assertNoClock()
            self.assertEqual(self.clocks(), [first.main_wid])
            first.get_alarms()
            first.stop()


class SaveTest(E2ETestCase):
    HELD = b'[clock]\ntimezone=Europe/Paris\n[alarms]\nlist=["06:30"]\n'

    def test_a_file_the_clock_may_not_change_is_left_as_it_is(self):
        def read_only(program):
            os.chmod(program.ini_path, 0o444)

        def hard_linked(program):
            os.link(program.ini_path, os.path.join(tempfile.mkdtemp(dir=self.session.tmp), "tavrin.ini"))

        def another_users(program):
            os.chown(program.ini_path, NOBODY, NOBODY)

        cases = [("read-only", read_only), ("with another name", hard_linked)]
        if os.geteuid() == 0:
            cases.append(("another user's", another_users))
        for name, make in cases:
            with self.subTest(name):
                program = self.launch(ini=self.HELD, start=False)
                make(program)
                before = os.stat(program.ini_path)
                program.start()
                program.wait_window()
                program.wait_loaded()
                self.assertEqual(program.get_alarms(), '["06:30"]')
                program.post('alarms:["07:00"]')
                program.wait_dialog(WARNING)  # not saved
                after = os.stat(program.ini_path)
                self.assertEqual(program.read_ini(), self.HELD)
                self.assertEqual((after.st_ino, after.st_mode, after.st_uid, after.st_nlink),
                                 (before.st_ino, before.st_mode, before.st_uid, before.st_nlink))
                program.assert_alive()
                program.stop()

    def test_a_save_goes_to_the_file_that_is_read_and_changes_only_its_line(self):
        # app/tavrin.ini -> home/.config/tavrin.ini; home/.config -> dotfiles/config;
        # dotfiles/config/tavrin.ini -> ../tavrin/tavrin.ini, which is dotfiles/tavrin/tavrin.ini.
        root = tempfile.mkdtemp(dir=self.session.tmp)
        for folder in ("home/tavrin", "dotfiles/config", "dotfiles/tavrin"):
            os.makedirs(os.path.join(root, folder))
        os.symlink(os.path.join(root, "dotfiles/config"), os.path.join(root, "home/.config"))
        os.symlink("../tavrin/tavrin.ini", os.path.join(root, "dotfiles/config/tavrin.ini"))
        real = os.path.join(root, "dotfiles/tavrin/tavrin.ini")
        # The same comment in Latin-1 and in UTF-8: each keeps its own bytes.
        before = b'# caf\xe9\n[alarms]\nlist=["read"]\n# caf\xc3\xa9\n'
        with open(real, "wb") as f:
            f.write(before)
        program = self.launch(start=False)
        os.symlink(os.path.join(root, "home/.config/tavrin.ini"), program.ini_path)
        program.start()
        program.wait_window()
        program.wait_loaded()
        self.assertEqual(program.get_alarms(), '["read"]')

        program.post('alarms:["saved"]')
        self.assertEqual(program.get_alarms(), '["saved"]')
        with open(real, "rb") as f:
            self.assertEqual(f.read(), before.replace(b'["read"]', b'["saved"]'))
        self.assertEqual(os.listdir(os.path.join(root, "home/tavrin")), [], "a file beside the one that is read")
        self.assertTrue(os.path.islink(program.ini_path))
        self.assertEqual(program.dialogs(), [])
        program.assert_alive()


if __name__ == "__main__":
    main()
