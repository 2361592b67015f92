"""An alarm reaches a sleeping computer: the program holds a wake-capable timer for the page's next
alarm, snooze or timer end (the kernel's alarm clock, read back from /proc; else KDE's power
manager, recorded by a stand-in); a ring outside the window shows the desktop's notification, whose
buttons answer the page; without a way to wake, the alarms view says so; and the page's toggle
writes the user's autostart entry; a resume that logind announces reaches the page, whose timers
stood still meanwhile. Nothing here suspends the machine: the timers are read back and the calls
recorded, not slept through."""

import json
import os
import re
import select
import subprocess
import sys
import time

from support.fixtures import E2ETestCase, main
from support.locations import stand_in
from support.logind import LogindStandIn
from support.other_window import OtherWindow
from support.processes import stop_process
from support.real_page import RealPageProgram, next_alarm_minute
from support.settings_file import alarm_item, ini_with_alarms, stored, stored_alarms
from support.waiting import HarnessError, wait_for

ZONE = "Asia/Kolkata"
CLOCK_REALTIME_ALARM = 8
CLOCK_BOOTTIME_ALARM = 9
# Started as root, but without the capability that the kernel's alarm clock needs.
NO_WAKE_ALARM = ["setpriv", "--inh-caps=-wake_alarm", "--bounding-set=-wake_alarm", "--"]
# Opens the alarms view unless it is open; a focused text field would keep Ctrl+A for itself.
OPEN_ALARMS = ("document.activeElement && document.activeElement.blur(), "
               "document.querySelector('.alarms-sheet') || window.tavrinKey('alarms')")


def alarm_timers(pid):
    """The wall-clock instants (epoch seconds) at which the process's alarm-clock timerfds expire;
    a disarmed one gives None. (The kernel shows a disarmed alarm timer with its old expiry, so the
    program closes its timer when there is nothing to wake for.)"""
    found = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") != "anon_inode:[timerfd]":
                continue
            with open(f"/proc/{pid}/fdinfo/{fd}") as f:
                info = f.read()
        except OSError:
            continue  # closed meanwhile
        clock = int(re.search(r"clockid:\s*(\d+)", info).group(1))
        if clock not in (CLOCK_REALTIME_ALARM, CLOCK_BOOTTIME_ALARM):
            continue
        seconds, nanos = map(int, re.search(r"it_value:\s*\((\d+),\s*(\d+)\)", info).groups())
        # it_value is what is still to go; zero is a disarmed timer.
        found.append(time.time() + seconds + nanos / 1e9 if seconds or nanos else None)
    return found


class FakeDesktop:
    """stand_ins/fake_desktop.py on the session's bus, owning the names asked for."""

    def __init__(self, session, *names):
        self.session = session
        self.log = os.path.join(session.tmp, f"desktop-{time.monotonic_ns()}.jsonl")
        open(self.log, "w").close()
        self.proc = session.spawn_logged("desktop", [sys.executable, stand_in("fake_desktop"),
                                                     self.log, *names], stdout=subprocess.PIPE)
        if not select.select([self.proc.stdout], [], [], 30)[0] or self.proc.stdout.readline().strip() != b"ready":
            raise HarnessError("the stand-in desktop services did not start")

    def records(self, event=None):
        with open(self.log, encoding="utf-8") as f:
            items = [json.loads(line) for line in f if line.strip()]
        return [r for r in items if event is None or r["event"] == event]

    def invoke(self, nid, action):
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                        "--object-path", "/org/tavrin/Control", "--method", "org.tavrin.Control.Invoke",
                        str(nid), action], env=self.session.base_env(), check=True, capture_output=True,
                       timeout=30)

    def stop(self):
        stop_process(self.proc)


class WakeTest(E2ETestCase):
    def launch_real(self, ini, prefix=()):
        program = RealPageProgram(self.session, ini=ini, env={"TZ": ZONE})
        self.addCleanup(program.stop)
        # Under setpriv, which execs the program, so the process id stays.
        program.start(wrap=lambda argv: [*prefix, *argv])
        program.wait_page()
        return program

    def desktop(self, *names):
        desktop = FakeDesktop(self.session, *names)
        self.addCleanup(desktop.stop)
        return desktop

    def wait_wake_at(self, program, instant, what, slack=2):
        seen = []

        def check():
            seen.append(alarm_timers(program.pid))
            armed = [t for t in seen[-1] if t is not None]
            return len(armed) == 1 and abs(armed[0] - instant) < slack
        try:
            wait_for(check, 20, what, interval=0.2)
        except HarnessError as e:
            raise AssertionError(f"{e}: expected {instant:.0f}, timers {seen[-1] if seen else None} "
                                 f"(now {time.time():.0f})") from None

    def edit_alarm(self, program, hhmm):
        program.js(OPEN_ALARMS + ", document.querySelector('[data-key=\"edit:a1\"]').click(), "
                   f"document.getElementById('alarm-time').value = '{hhmm}', "
                   "document.querySelector('.alarms-sheet form').requestSubmit(), 'ok'")
        wait_for(lambda: stored_alarms(program)[0]["time"] == hhmm, 20, f"the alarm stored at {hhmm}")
        program.js("document.querySelector('.alarms-sheet') && window.tavrinKey('alarms'), 'closed'")

    def notice_shown(self, program):
        return program.js("(function () { var s = !document.querySelector('.alarms-sheet'); "
                          "if (s) { document.activeElement && document.activeElement.blur(); "
                          "window.tavrinKey('alarms'); } "
                          "var p = document.querySelector('.alarms-nowake span'); "
                          "var r = p && !p.parentNode.hidden ? p.textContent : ''; if (s) window.tavrinKey('alarms'); "
                          "return r; })()")

    def test_the_alarm_clock_timer_follows_the_alarm_snooze_and_timer_and_the_notice_answers(self):
        hhmm, instant = next_alarm_minute(ZONE, lead=2 * 3600)
        desktop = self.desktop("notifications")
        program = self.launch_real(ini_with_alarms([alarm_item(hhmm, time.time() * 1000)]))
        self.wait_wake_at(program, instant, "the wake-up timer at the stored alarm")

        # Edited to ring soon; the clock window is then not the active one.
        hhmm, instant = next_alarm_minute(ZONE, lead=15)
        self.edit_alarm(program, hhmm)
        self.wait_wake_at(program, instant, "the wake-up timer at the edited alarm")
        other = OtherWindow(self.session)
        self.addCleanup(other.destroy)
        other.activate()

        notify = wait_for(lambda: desktop.records("Notify"), 90, "the notification of the ring")[0]
        hours, minutes = hhmm.split(":")
        self.assertRegex(notify["summary"], rf"^0?{int(hours) % 12 or 12}:{minutes}|^{hhmm}")
        self.assertEqual(notify["body"], "End to end")
        self.assertEqual(notify["actions"], ["default", "", "stop", "Dismiss", "snooze", "Snooze 10 min"])
        self.assertEqual((notify["app"], notify["timeout"], notify["urgency"]), ("Tavrin", 0, 2))

        answered = time.time()
        desktop.invoke(notify["id"], "snooze")
        snoozed = wait_for(lambda: stored_alarms(program)[0].get("snoozeUntil"), 20, "the alarm snoozed")
        # Its 10 minutes from the answer, as the button says.
        self.assertGreaterEqual(snoozed, (answered + 600) * 1000 - 1000, "snoozed by its 10 minutes from the answer")
        self.assertLessEqual(snoozed, (time.time() + 600) * 1000 + 1000, "snoozed by its 10 minutes from the answer")
        self.assertEqual(program.js("String(!!document.querySelector('.alarm-ringing'))"), "false")
        wait_for(lambda: [r for r in desktop.records("CloseNotification") if r["id"] == notify["id"]], 20,
                 "the notification withdrawn once the ring was answered")
        self.wait_wake_at(program, snoozed / 1000, "the wake-up timer at the snooze's end")

        # A running timer that ends before the snooze is the instant; its notice has Stop only.
        program.js("document.querySelector('.timer-presets button[data-minutes=\"1\"]').click(), 'ok'")
        ends = time.time() + 60
        self.wait_wake_at(program, ends, "the wake-up timer at the timer's end", slack=4)
        other.activate()
        timer_notice = wait_for(lambda: desktop.records("Notify")[1:], 90, "the notification of the timer")[0]
        self.assertEqual(timer_notice["actions"], ["default", "", "stop", "Stop"])
        desktop.invoke(timer_notice["id"], "stop")
        program.wait_js("String(!!document.querySelector('.alarm-ringing'))", "false", what="the timer's ring stopped")
        wait_for(lambda: '"state":"idle"' in (stored(program, "page", "tavrin.timers") or ""), 20,
                 "the timer set back by Stop")
        self.wait_wake_at(program, snoozed / 1000, "the wake-up timer back at the snooze's end")

        # With the snooze cancelled, nothing is left to wake for.
        clicked = program.js(OPEN_ALARMS + ", document.querySelector('[data-key=\"unsnooze:a1\"]').click(), 'ok'")
        try:
            wait_for(lambda: alarm_timers(program.pid) == [], 20, "the wake-up timer gone")
        except HarnessError as e:
            raise AssertionError(f"{e}: click {clicked!r}, timers {alarm_timers(program.pid)}, "
                                 f"stored {stored_alarms(program)}, now {time.time():.0f}") from None
        self.assertEqual(self.notice_shown(program), "", "this computer can wake: no notice")
        program.assert_alive()

    def test_without_the_capability_kdes_power_manager_is_asked(self):
        hhmm, instant = next_alarm_minute(ZONE, lead=2 * 3600)
        desktop = self.desktop("power")
        program = self.launch_real(ini_with_alarms([alarm_item(hhmm, time.time() * 1000)]),
                                   prefix=NO_WAKE_ALARM)
        first = wait_for(lambda: desktop.records("scheduleWakeup"), 20, "a wake-up scheduled")[0]
        self.assertEqual(first["timeout"], instant)
        self.assertEqual(first["path"], "/org/tavrin/Tavrin/Wake")
        self.assertEqual(alarm_timers(program.pid), [], "no alarm-clock timer without the capability")

        later, later_instant = next_alarm_minute(ZONE, lead=3 * 3600)
        self.edit_alarm(program, later)
        second = wait_for(lambda: desktop.records("scheduleWakeup")[1:], 20, "the wake-up moved")[0]
        self.assertEqual(second["timeout"], later_instant)
        self.assertIn(first["cookie"], [r["cookie"] for r in desktop.records("clearWakeup")])
        self.assertEqual(self.notice_shown(program), "")

        program.js(OPEN_ALARMS + ", document.querySelector('[data-key=\"on:a1\"]').click(), 'ok'")
        wait_for(lambda: second["cookie"] in [r["cookie"] for r in desktop.records("clearWakeup")], 20,
                 "the wake-up cleared once the alarm is off")
        self.assertEqual(len(desktop.records("scheduleWakeup")), 2)
        # Closed, the program leaves no wake-up behind.
        self.assertEqual(program.close_and_wait(), 0)

    def test_without_any_way_to_wake_the_alarms_view_says_so(self):
        hhmm, _ = next_alarm_minute(ZONE, lead=2 * 3600)
        program = self.launch_real(ini_with_alarms([alarm_item(hhmm, time.time() * 1000)]),
                                   prefix=NO_WAKE_ALARM)
        wait_for(lambda: self.notice_shown(program) == "This computer will not wake for alarms while it sleeps",
                 20, "the notice in the alarms view")
        self.assertEqual(alarm_timers(program.pid), [])
        self.assertEqual(program.js("document.title"), "Tavrin")
        program.assert_alive()

    def test_a_resume_that_logind_announces_is_passed_to_the_page(self):
        logind = LogindStandIn(self.session)
        self.addCleanup(logind.stop)
        program = RealPageProgram(self.session, env={"TZ": ZONE, **logind.env})
        self.addCleanup(program.stop)
        program.start()
        program.wait_page()
        # The page defines the function once its parts are made, after its catalogue has loaded:
        # that may come after the page reports that it loaded.
        program.wait_js("typeof window.tavrinClockJumped", "function", what="the page's wiring")
        # Counts the program's calls, and lets the page's own function do its work.
        found = program.js("(function () { var f = window.tavrinClockJumped; window.__jumps = 0; "
                           "if (f) window.tavrinClockJumped = function () { window.__jumps++; return f(); }; "
                           "return typeof f; })()")
        self.assertEqual(found, "function", "the page has the function the program calls")

        def jumps():
            return int(program.js("String(window.__jumps)"))

        # The program subscribes once its connection to the bus is up, which nothing here can
        # see: the resume is announced again until the page hears of it.
        logind.prepare_for_sleep(True)
        for attempt in range(12):
            logind.prepare_for_sleep(False)
            try:
                wait_for(jumps, 5, "the page told of the resume")
                break
            except HarnessError:
                if attempt == 11:
                    raise
        program.assert_alive()

    def test_the_toggle_writes_and_removes_the_users_autostart_entry(self):
        program = self.launch_real(None)
        entry = os.path.join(self.session.base_env()["XDG_CONFIG_HOME"], "autostart", "tavrin.desktop")
        toggle = "document.querySelector('[data-key=\"autostart\"]')"
        program.js(OPEN_ALARMS + ", 'ok'")
        program.wait_js(f"String({toggle}.closest('.alarms-setting').hidden)", "false", what="the toggle shown")
        program.wait_js(f"String({toggle}.checked)", "false")
        program.js(f"{toggle}.click(), 'ok'")
        program.wait_js(f"String({toggle}.checked)", "true", what="the toggle on")
        # The box ticks at the click; the program writes the entry when the message reaches it.
        wait_for(lambda: os.path.exists(entry), 20, "the autostart entry written")
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(f'\nExec="{os.path.realpath(program.exe)}"\n', text)
        self.assertIn(f"\nPath={os.path.realpath(program.folder)}\n", text)
        program.js(f"{toggle}.click(), 'ok'")
        program.wait_js(f"String({toggle}.checked)", "false", what="the toggle off")
        wait_for(lambda: not os.path.exists(entry), 20, "the autostart entry removed")


if __name__ == "__main__":
    main()
