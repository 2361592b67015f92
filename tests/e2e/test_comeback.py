"""The clock comes back for its alarm: while it runs, the program keeps a timer of the user's systemd
manager (a unit pair in the user's systemd folder) set a minute before the next alarm; closed, the
clock is started again by that timer's command, rings and the alarm is answered as usual. The
manager is a stand-in systemctl that records what it is told; the test plays the manager's part
and runs the service's command when the timer's instant comes. With the choice off nothing is
scheduled; after a kill, an alarm turned off or deleted in a later run moves or removes the timer; where the
manager is missing or refuses, the alarms view says the alarms ring only while the clock runs. A
last case runs systemd's own user manager where one can be started here."""

import datetime
import json
import os
import shlex
import shutil
import socket
import subprocess
import time

from support.fixtures import E2ETestCase, main
from support.locations import stand_in
from support.processes import spawn, stop_process
from support.real_page import RealPageProgram, next_alarm_minute
from support.settings_file import alarm_item, ini_with_alarms, stored, stored_alarms
from support.waiting import HarnessError, wait_for

ZONE = "Europe/Berlin"
LEAD = 60
OPEN_ALARMS = ("document.activeElement && document.activeElement.blur(), "
               "document.querySelector('.alarms-sheet') || window.tavrinKey('alarms')")
ONLY_WHILE_RUNNING = "Alarms ring only while the clock is running: closing it silences them."
COMES_BACK = "When it is closed, the clock starts again a minute before its next alarm or timer."


def unit_entries(path):
    """The key=value lines of a unit file: {key: [values]}."""
    entries = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if "=" in line and not line.startswith(("#", ";", "[")):
                key, value = line.split("=", 1)
                entries.setdefault(key, []).append(value)
    return entries


def calendar_instant(value):
    return datetime.datetime.strptime(value, "%Y-%m-%d %H:%M:%S UTC").replace(
        tzinfo=datetime.timezone.utc).timestamp()


def unquote(value):
    # The program's words are plain paths and values here: quotes and doubled specifiers only.
    return [word.replace("%%", "%") for word in shlex.split(value)]


class ManagerStandIn:
    """A bin folder with the stand-in systemctl first on PATH, its log, and the manager's socket
    in the session's runtime folder, where the program looks for a user manager."""

    def __init__(self, session):
        self.session = session
        self.folder = os.path.join(session.tmp, f"manager-{time.monotonic_ns()}")
        os.makedirs(os.path.join(self.folder, "bin"))
        os.symlink(stand_in("systemctl"), os.path.join(self.folder, "bin", "systemctl"))
        self.log = os.path.join(self.folder, "systemctl.jsonl")
        open(self.log, "w").close()
        self.socket_path = os.path.join(session.base_env()["XDG_RUNTIME_DIR"], "systemd", "private")
        self.listening = None

    def env(self, status=0):
        return {"PATH": os.path.join(self.folder, "bin") + os.pathsep + self.session.base_env()["PATH"],
                "TAVRIN_SYSTEMCTL_LOG": self.log, "TAVRIN_SYSTEMCTL_STATUS": str(status), "TZ": ZONE}

    def listen(self):
        os.makedirs(os.path.dirname(self.socket_path), exist_ok=True)
        if not os.path.exists(self.socket_path):
            self.listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.listening.bind(self.socket_path)

    def gone(self):
        if self.listening:
            self.listening.close()
            self.listening = None
        if os.path.exists(self.socket_path):
            os.unlink(self.socket_path)

    def calls(self):
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line)["argv"] for line in f if line.strip()]


class ComebackTest(E2ETestCase):
    def setUp(self):
        self.manager = ManagerStandIn(self.session)
        self.manager.listen()
        self.addCleanup(self.manager.gone)
        units = os.path.join(self.session.base_env()["XDG_CONFIG_HOME"], "systemd")
        shutil.rmtree(units, ignore_errors=True)

    def launch(self, ini, status=0):
        program = RealPageProgram(self.session, ini=ini, env=self.manager.env(status))
        self.addCleanup(program.stop)
        program.start()
        program.wait_page()
        return program

    def unit(self, program):
        """The stem of the program's units: "tavrin-" and its tavrin.ini's path as systemd escapes it."""
        path = os.path.realpath(os.path.join(program.folder, "tavrin.ini"))
        escaped = subprocess.run(["systemd-escape", "--path", path], capture_output=True, text=True,
                                 check=True).stdout.strip()
        return "tavrin-" + escaped

    def unit_path(self, program, suffix):
        return os.path.join(self.session.base_env()["XDG_CONFIG_HOME"], "systemd", "user",
                            self.unit(program) + suffix)

    def timer_at(self, program):
        """The instant the program's timer is set for (epoch seconds), or None without one."""
        try:
            return calendar_instant(unit_entries(self.unit_path(program, ".timer"))["OnCalendar"][0])
        except FileNotFoundError:
            return None

    def wait_timer_at(self, program, instant, what):
        seen = []

        def check():
            seen.append(self.timer_at(program))
            return seen[-1] == instant and ["--user", "restart", self.unit(program) + ".timer"] in self.calls_since()
        try:
            wait_for(check, 20, what, interval=0.2)
        except HarnessError as e:
            raise AssertionError(f"{e}: timer at {seen[-1] if seen else None}, expected {instant}, "
                                 f"calls {self.manager.calls()}") from None

    def calls_since(self):
        return self.manager.calls()[self.mark:]

    def mark_calls(self):
        self.mark = len(self.manager.calls())

    def wait_removed(self, program, what):
        stop = ["--user", "stop", self.unit(program) + ".timer"]
        wait_for(lambda: self.timer_at(program) is None and stop in self.calls_since()
                 and not os.path.exists(self.unit_path(program, ".service"))
                 and not os.path.lexists(os.path.join(os.path.dirname(self.unit_path(program, "")),
                                                      "timers.target.wants", self.unit(program) + ".timer")),
                 20, what)

    def view_says(self, program):
        """The line under the alarms list, and whether the choice is offered and on."""
        return json.loads(program.js(
            "(function () { var s = !document.querySelector('.alarms-sheet'); if (s) { " + OPEN_ALARMS + "; } "
            "var c = document.querySelector('[data-key=\"startclock\"]'); "
            "var r = JSON.stringify([document.querySelector('.alarms-running').textContent, "
            "!c.closest('.alarms-setting').hidden, c.checked]); if (s) window.tavrinKey('alarms'); "
            "return r; })()"))

    def test_closed_with_an_alarm_set_the_clock_is_started_again_before_it_and_rings(self):
        self.mark = 0
        hhmm, due = next_alarm_minute(ZONE, lead=100)
        program = self.launch(ini_with_alarms([alarm_item(hhmm, time.time() * 1000)]))
        self.wait_timer_at(program, due - LEAD, "the timer a minute before the alarm, while the clock runs")
        self.assertEqual(self.manager.calls()[:2], [["--user", "daemon-reload"],
                                                   ["--user", "restart", self.unit(program) + ".timer"]])
        wants = os.path.join(os.path.dirname(self.unit_path(program, "")), "timers.target.wants",
                             self.unit(program) + ".timer")
        self.assertEqual(os.readlink(wants), self.unit_path(program, ".timer"))
        self.assertEqual(self.view_says(program), [COMES_BACK, True, True])

        # Closed: nothing of the program runs on, the timer stays.
        self.assertEqual(program.close_and_wait(), 0, program.stderr()[-2000:])
        self.assertEqual(self.timer_at(program), due - LEAD)
        timer = unit_entries(self.unit_path(program, ".timer"))
        self.assertEqual(timer["AccuracySec"], ["1s"])
        self.assertNotIn("Persistent", timer)

        # The manager's part: when the timer's instant comes, the service's command runs.
        service = unit_entries(self.unit_path(program, ".service"))
        self.assertTrue(service["ExecStart"][0].startswith(":"), service)
        command = unquote(service["ExecStart"][0][1:])
        self.assertEqual(command, [os.path.realpath(program.exe)])
        env = dict(unquote(e)[0].split("=", 1) for e in service["Environment"])
        self.assertEqual((env["DISPLAY"], env["TZ"]), (self.session.base_env()["DISPLAY"], ZONE))
        self.assertEqual(service["KillMode"], ["process"])
        wait_for(lambda: time.time() >= due - LEAD, due - LEAD - time.time() + 5, "the timer's instant",
                 interval=0.2)
        self.mark_calls()
        program.extra_env.update(env)
        program.start(wrap=lambda argv: command)
        program.wait_page()
        self.assertLess(time.time(), due, "started again before the alarm")
        # Running again that near the alarm, the clock leaves the start for just after the ring.
        self.wait_timer_at(program, due + 5, "the timer moved past the ring by the clock that came back")

        program.wait_js("!!document.querySelector('.alarm-ringing')", "true", timeout=LEAD + 30,
                        what="the alarm ringing in the clock that came back")
        program.js("window.tavrinAnswer('stop'), 'ok'")
        wait_for(lambda: (stored_alarms(program) or [{}])[0].get("enabled") is False
                 and "ringing" not in stored_alarms(program)[0], 20, "the alarm answered and switched off")
        self.assertEqual(stored_alarms(program)[0]["handled"], int(due * 1000))
        self.assertIsNone(stored_alarms(program)[0]["missed"])
        # Nothing is left to ring: nothing is left scheduled.
        self.wait_removed(program, "the timer removed once nothing is left to ring")
        program.assert_alive()

    def test_with_the_choice_off_nothing_is_scheduled(self):
        self.mark = 0
        hhmm, due = next_alarm_minute(ZONE, lead=2 * 3600)
        program = self.launch(ini_with_alarms([alarm_item(hhmm, time.time() * 1000)])
                              + "startclock=0\n")
        wait_for(lambda: self.view_says(program) == [ONLY_WHILE_RUNNING, True, False], 20,
                 "the choice shown off")
        # The page has told its next alarm by now (the answer to the same request): give the
        # program a moment to act on it, if it wrongly did.
        time.sleep(2)
        self.assertEqual(self.manager.calls(), [])
        self.assertIsNone(self.timer_at(program))

        # Turned on in the view, the timer is set; off again, it goes, and the choice is stored.
        program.js(OPEN_ALARMS + ", document.querySelector('[data-key=\"startclock\"]').click(), 'ok'")
        self.wait_timer_at(program, due - LEAD, "the timer set once the choice is on")
        self.assertEqual(stored(program, "alarms", "startclock"), "1")
        self.mark_calls()
        program.js("document.querySelector('[data-key=\"startclock\"]').click(), 'ok'")
        self.wait_removed(program, "the timer removed once the choice is off")
        self.assertEqual(stored(program, "alarms", "startclock"), "0")
        self.assertEqual(program.js("document.querySelector('.alarms-message').textContent"), ONLY_WHILE_RUNNING)
        self.assertEqual(program.close_and_wait(), 0)
        self.assertIsNone(self.timer_at(program))

    def test_an_alarm_turned_off_or_deleted_in_a_later_run_moves_or_removes_the_timer(self):
        self.mark = 0
        first, first_due = next_alarm_minute(ZONE, lead=2 * 3600)
        second, second_due = next_alarm_minute(ZONE, lead=3 * 3600)
        now = time.time() * 1000
        alarms = [alarm_item(first, now), dict(alarm_item(second, now), id="a2", label="Later")]
        program = self.launch(ini_with_alarms(alarms))
        self.wait_timer_at(program, first_due - LEAD, "the timer before the first alarm")
        # Killed, the clock leaves the timer it kept while it ran.
        program.kill()
        program.wait_exit()
        program.stop()
        self.assertEqual(self.timer_at(program), first_due - LEAD, "the kill leaves the timer")

        program.start()
        program.wait_page()
        self.mark_calls()
        program.js(OPEN_ALARMS + ", document.querySelector('[data-key=\"on:a1\"]').click(), 'ok'")
        self.wait_timer_at(program, second_due - LEAD, "the timer moved to the alarm left on")
        self.mark_calls()
        program.js(OPEN_ALARMS + ", document.querySelector('[data-key=\"delete:a2\"]').click(), 'ok'")
        wait_for(lambda: [a["id"] for a in stored_alarms(program)] == ["a1"], 20, "the alarm deleted")
        self.wait_removed(program, "the timer removed with the last alarm to ring")
        self.assertEqual(program.close_and_wait(), 0)
        self.assertIsNone(self.timer_at(program))

    def test_without_a_manager_or_when_it_refuses_the_alarms_ring_only_while_the_clock_runs(self):
        hhmm, _ = next_alarm_minute(ZONE, lead=2 * 3600)
        ini = ini_with_alarms([alarm_item(hhmm, time.time() * 1000)])
        self.manager.gone()
        program = self.launch(ini)
        wait_for(lambda: self.view_says(program)[:2] == [ONLY_WHILE_RUNNING, False], 20,
                 "the view saying the alarms ring only while the clock runs")
        time.sleep(1)
        self.assertEqual(self.manager.calls(), [])
        self.assertIsNone(self.timer_at(program))
        self.assertEqual(program.close_and_wait(), 0)

        # A manager that refuses: the first attempt is all, and the view says so too.
        self.manager.listen()
        program = self.launch(ini, status=1)
        wait_for(lambda: self.view_says(program)[:2] == [ONLY_WHILE_RUNNING, False], 20,
                 "the view saying so once the manager refused")
        self.assertEqual(self.manager.calls()[:2], [["--user", "daemon-reload"],
                                                   ["--user", "restart", self.unit(program) + ".timer"]])
        self.assertEqual(program.close_and_wait(), 0)


class RealManagerTest(E2ETestCase):
    """systemd's own user manager, started by the test in a runtime folder of its own."""

    def test_the_users_manager_arms_the_timer_for_the_alarm(self):
        manager = shutil.which("systemd") or "/lib/systemd/systemd"
        if not os.access(manager, os.X_OK) or not shutil.which("systemctl"):
            self.skipTest("no systemd here")
        env = self.session.base_env()
        runtime = os.path.join(self.session.tmp, "manager-runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update(XDG_RUNTIME_DIR=runtime, TZ=ZONE)
        log = os.path.join(self.session.tmp, "manager.log")
        with open(log, "wb") as out:
            proc = spawn([manager, "--user", "--log-target=console"], env=env, stdout=out, stderr=out)
        self.addCleanup(stop_process, proc, 5)
        private = os.path.join(runtime, "systemd", "private")
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and proc.poll() is None and not os.path.exists(private):
            time.sleep(0.1)
        if not os.path.exists(private):
            with open(log, encoding="utf-8", errors="replace") as f:
                said = f.read().strip()[-300:]
            self.skipTest(f"systemd --user does not start here (status {proc.poll()}: {said or 'no message'}); "
                          "it needs a system manager or cgroups of the user's own")

        hhmm, due = next_alarm_minute(ZONE, lead=2 * 3600)
        program = RealPageProgram(self.session, ini=ini_with_alarms([alarm_item(hhmm, time.time() * 1000)]),
                                  env={"XDG_RUNTIME_DIR": runtime, "TZ": ZONE})
        self.addCleanup(program.stop)
        program.start()
        program.wait_page()
        path = os.path.realpath(os.path.join(program.folder, "tavrin.ini"))
        unit = "tavrin-" + subprocess.run(["systemd-escape", "--path", path], capture_output=True, text=True,
                                          check=True).stdout.strip() + ".timer"

        def next_elapse():
            shown = subprocess.run(["systemctl", "--user", "show", "-P", "NextElapseUSecRealtime", unit],
                                   env=env, capture_output=True, text=True, timeout=30)
            return shown.stdout.strip()
        wait_for(lambda: next_elapse() not in ("", "n/a"), 30, "the user's manager arming the timer")
        shown = subprocess.run(["systemctl", "--user", "show", "-P", "ActiveState", unit], env=env,
                               capture_output=True, text=True, timeout=30).stdout.strip()
        self.assertEqual(shown, "active")
        self.assertEqual(program.close_and_wait(), 0)


if __name__ == "__main__":
    main()
