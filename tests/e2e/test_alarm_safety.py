"""An alarm is never lost: one clock per settings file, a settings file that was not read is never
replaced, a clock page that nothing dropped or clicked replaces and that comes back when its engine
dies, no umask of 0, and leaving full screen without touching freed memory."""

import json
import os
import signal
import sys
import time

from support.browser import FakeBrowser
from support.drag import DragSource
from support.engine import kill_web_process, web_processes
from support.fixtures import E2ETestCase, main
from support.locations import shim
from support.own_etc import OwnEtc
from support.processes import kill_pids, stop_process
from support.program import APP_TITLE, WINDOW_H, WINDOW_W, minimise, windows_of
from support.real_page import RealPageProgram, next_alarm_minute
from support.settings_file import alarm_item, ini_with_alarms, stored, stored_alarms
from support.waiting import HarnessError, wait_for

WARNING = "Tavrin Warning"
FULL_SCREEN = "_NET_WM_STATE_FULLSCREEN"
# No clock changes, and an offset of half an hour (as in the real page's own tests).
ZONE = "Asia/Kolkata"


def log(text):
    print(text, file=sys.stderr)


def inhibits(program):
    return [r for r in program.screensaver_records() if r["event"] == "Inhibit"]


class OneClockPerSettingsFileTest(E2ETestCase):
    def test_second_start_brings_the_first_forward_and_ends(self):
        program = self.launch_loaded()
        wait_for(lambda: inhibits(program), 20, "the first clock's power request")
        minimise(program)

        second = program.start_again()
        self.addCleanup(stop_process, second)
        try:
            status = second.wait(30)
        except Exception:
            self.fail(f"the second start still runs, with {len(windows_of(self.session, second.pid))} window(s)")
        self.assertEqual(status, 0)

        wid = program.main_wid
        wait_for(lambda: self.session.window_mapped(wid) and not self.session.window_iconic(wid), 15,
                 "the running clock's window to come forward")
        clocks = [w for w in self.session.client_windows() if self.session.window_title(w) == APP_TITLE]
        self.assertEqual(clocks, [wid], "one clock window")
        self.assertEqual(len(inhibits(program)), 1, "one power request")
        program.get_alarms()
        program.assert_alive()

    def test_clocks_with_other_settings_files_run_side_by_side(self):
        first = self.launch_loaded(ini='[alarms]\nlist=["first"]\n')
        other = self.launch_loaded(ini='[alarms]\nlist=["other"]\n')
        self.assertEqual(first.get_alarms(), '["first"]')
        self.assertEqual(other.get_alarms(), '["other"]')
        self.assertNotEqual(first.main_wid, other.main_wid)
        first.assert_alive()
        other.assert_alive()

    def test_a_clock_that_crashed_leaves_nothing_that_stops_the_next(self):
        program = self.launch_loaded()
        engines = web_processes(program)
        program.kill(signal.SIGKILL)
        program.wait_exit()
        # The dead clock's engine processes may outlive it for a moment; they hold no claim.
        program.new_run()
        program.start()
        program.wait_window()
        program.wait_loaded()
        program.get_alarms()
        kill_pids(engines)


class SettingsNeverReplacedUnreadTest(E2ETestCase):
    HELD = b"[clock]\ntimezone=Europe/Paris\n[alarms]\nlist=[\"06:30\"]\n"

    def test_a_file_that_was_not_read_is_left_as_it_is(self):
        cases = [
            ("a UTF-8 mark, then an invalid byte", b"\xef\xbb\xbf" + self.HELD + b"; caf\xe9\n"),
            ("a NUL byte", self.HELD + b"; \x00\n"),
            ("larger than a settings file gets", self.HELD + b"; " + b"x" * (2 * 1024 * 1024) + b"\n"),
        ]
        for name, content in cases:
            with self.subTest(name):
                program = self.launch(ini=content)
                program.wait_window()
                program.wait_loaded()
                program.wait_dialog(WARNING)  # the file cannot be read
                program.dismiss_dialogs()
                self.assertEqual(program.get_alarms(), "[]")
                program.post("alarms:[\"07:00\"]", "timezone:Asia/Tokyo")
                program.get_alarms()
                program.wait_dialog(WARNING)  # nothing saved
                self.assertTrue(program.read_ini() == content, "the file was replaced")
                program.assert_alive()
                program.stop()

    def test_a_save_changes_only_the_line_it_writes(self):
        before = (b"; caf\xe9 au lait, in Latin-1\n[clock]\ntimezone=Europe/Paris\n\n[notes]\n"
                  b"label=Caf\xc3\xa9 \xe2\x98\x95\n[alarms]\nlist=[]\n")
        program = self.launch_loaded(ini=before)
        program.post('alarms:["Caf\u00e9"]')
        self.assertEqual(program.get_alarms(), '["Caf\u00e9"]')
        self.assertEqual(program.read_ini(), before.replace(b"list=[]", 'list=["Caf\u00e9"]'.encode()))
        self.assertEqual(program.dialogs(), [])


class ClockPageStaysTest(E2ETestCase):
    PAGES = ("html/index.html", "html/other.html")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser = FakeBrowser(cls.session)

    def home_answers(self, program, home):
        """The clock page's own document still runs: it answers a command addressed to it."""
        mark = program.report_count()
        ident = program.command("state", page=home)
        return program.wait_report("state", lambda r: r["data"]["id"] == ident and r["page"] == home,
                                   timeout=20, after=mark)["data"]

    def other_loads(self, program, home, mark):
        return [r for r in program.reports("loaded")[mark:] if r["page"] != home]

    def test_a_link_to_another_document_opens_in_the_browser_or_nowhere(self):
        program = self.launch_loaded(pages=self.PAGES, env=self.browser.env)
        home = program.loaded["page"]
        web = program.probe.page_url(program.run_id).replace("127.0.0.1", "localhost")
        cases = [(web, True), (program.file_url("html/other.html"), False)]
        for target, to_browser in cases:
            with self.subTest(target=target):
                mark = len(program.reports("loaded"))
                program.eval("document.body.innerHTML = '<a id=\"go\" href=' + " + json.dumps(json.dumps(target)) +
                             " + ' style=\"position:fixed;left:0;top:0;right:0;bottom:0\">elsewhere</a>'; 'ok'")
                x, y, w, h = self.session.client_geometry(program.main_wid)
                self.session.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")
                if to_browser:
                    wait_for(lambda: target in self.browser.opened(), 20, "the browser to be asked to open the link")
                    # The clock's own engine settings are not the browser's.
                    clean = " ".join(f"{name}=unset" for name in self.browser.ENGINE_VARIABLES)
                    self.assertEqual(self.browser.environments()[-1], clean)
                else:
                    time.sleep(2)
                    self.assertNotIn(target, self.browser.opened())
                self.assertEqual(self.home_answers(program, home)["href"], program.loaded["data"]["href"])
                self.assertEqual(self.other_loads(program, home, mark), [], "another document loaded in the window")
        program.assert_alive()

    def test_a_dropped_file_or_link_does_not_replace_the_clock(self):
        program = self.launch_loaded(pages=self.PAGES)
        home = program.loaded["page"]
        for uri in (program.file_url("html/other.html"),
                    program.probe.page_url(program.run_id).replace("127.0.0.1", "localhost")):
            with self.subTest(uri=uri):
                mark = len(program.reports("loaded"))
                source = DragSource(self.session, uri)
                try:
                    ended = source.drag_to(program.main_wid)
                finally:
                    source.close()
                self.assertEqual(ended, "ended", "the drag did not end")
                time.sleep(3)
                self.assertEqual(self.other_loads(program, home, mark), [], "the dropped item replaced the clock")
                self.home_answers(program, home)
        program.assert_alive()


class EngineEndsTest(E2ETestCase):
    def test_the_clock_is_back_after_its_web_process_is_killed_and_the_alarm_rings(self):
        hhmm, due = next_alarm_minute(ZONE, lead=50)
        written = alarm_item(hhmm, time.time() * 1000)
        program = RealPageProgram(self.session, args=["-f"], ini=ini_with_alarms([written]), env={"TZ": ZONE})
        self.addCleanup(program.stop)
        program.start()
        program.wait_page()
        wait_for(lambda: FULL_SCREEN in program.state(), 20, "full screen")
        # The program's own restart of the engine at start-up loads the page once, not twice.
        time.sleep(2)
        self.assertEqual(len([r for r in program.reports("loaded") if r["received"] >= program.started_wall]), 1)

        for round_no in (1, 2):
            mark = program.report_count()
            killed = kill_web_process(program)
            killed_at = time.time()
            loaded = program.wait_report("loaded", after=mark, timeout=30)
            program.page = loaded["page"]
            back = loaded["received"] - killed_at
            # How fast it comes back is reported, not asserted: it moves with the machine's load.
            log(f"\nweb process {killed} killed: the clock page loaded again after {back * 1000:.0f} ms")
            self.assertEqual(loaded["data"]["href"], program.file_url("html/index.html"))
            self.assertIn(FULL_SCREEN, program.state(), "full screen was left")
            self.assertGreater(due - time.time(), 5, f"round {round_no} came too near the alarm minute")

        wait_for(lambda: time.time() >= due, due - time.time() + 5, "the alarm minute", interval=0.2)
        program.wait_js("!!document.querySelector('.alarm-ringing')", "true", timeout=30,
                        what="the alarm ringing in the page that came back")
        wait_for(lambda: (stored_alarms(program) or [{}])[0].get("enabled") is False, 20,
                 "tavrin.ini to hold the alarm switched off")
        program.assert_alive()

    def test_an_alarm_ringing_when_its_web_process_is_killed_rings_on_in_the_page_that_comes_back(self):
        hhmm, due = next_alarm_minute(ZONE, lead=20)
        written = alarm_item(hhmm, time.time() * 1000)
        program = RealPageProgram(self.session, args=["-f"], ini=ini_with_alarms([written]), env={"TZ": ZONE})
        self.addCleanup(program.stop)
        program.start()
        program.wait_page()
        wait_for(lambda: time.time() >= due, due - time.time() + 5, "the alarm minute", interval=0.2)
        program.wait_js("!!document.querySelector('.alarm-ringing')", "true", timeout=30, what="the alarm ringing")
        # The ring's start is stored (the one-time alarm switched off in the same write) before the kill.
        wait_for(lambda: (stored_alarms(program) or [{}])[0].get("enabled") is False, 20,
                 "tavrin.ini to hold the alarm that rings")

        mark = program.report_count()
        kill_web_process(program)
        program.page = program.wait_report("loaded", after=mark, timeout=30)["page"]
        title = "String(document.querySelector('.alarm-ringing .alarm-ring-title')?.textContent)"
        program.wait_js(title, "End to end", timeout=30, what="the alarm ringing on in the page that came back")
        self.assertIn(program.js("window.tavrinAudioState()"), ("running", "suspended"), "no tone was started")
        self.assertIsNone((stored_alarms(program) or [{}])[0].get("missed"), "reported missed")
        program.assert_alive()

    def test_a_timer_ringing_when_its_web_process_is_killed_rings_on_in_the_page_that_comes_back(self):
        name = "Timer end to end"
        program = RealPageProgram(self.session, args=["-f"])
        self.addCleanup(program.stop)
        program.start()
        program.wait_page()
        program.js("document.getElementById('btn-timers').click(), "
                   "document.getElementById('timer-duration').value = '5s', "
                   f"document.getElementById('timer-name').value = '{name}', "
                   "document.querySelector('.timer-new').requestSubmit(), 'set'")
        title = "String(document.querySelector('.alarm-ringing .alarm-ring-title')?.textContent)"
        program.wait_js(title, name, timeout=30, what="the timer ringing")

        def stored_as(state):
            timers = json.loads(stored(program, "page", "tavrin.timers") or "[]")
            return any(t.get("name") == name and t.get("state") == state for t in timers)
        # The ring is in tavrin.ini, not only in the web process, before the kill.
        wait_for(lambda: stored_as("ringing"), 20, "tavrin.ini to hold the timer that rings")

        mark = program.report_count()
        kill_web_process(program)
        program.page = program.wait_report("loaded", after=mark, timeout=30)["page"]
        program.wait_js(title, name, timeout=30, what="the timer ringing on in the page that came back")
        self.assertIn(program.js("window.tavrinAudioState()"), ("running", "suspended"), "no tone was started")
        self.assertTrue(stored_as("ringing"), "reported missed")
        self.assertFalse(any(t.get("missed") for t in json.loads(stored(program, "page", "tavrin.timers"))),
                         "reported missed")
        program.assert_alive()


class ZoneChangeTest(E2ETestCase):
    SHOWN = "document.getElementById('clock-time').getAttribute('datetime')"

    def shown_matches(self, program, zone):
        """The page shows the wall time of `zone` (to the minute; either side of a minute's turn)."""
        import datetime
        from zoneinfo import ZoneInfo
        # A reload makes a new document: talk to the latest one.
        program.page = program.reports("loaded")[-1]["page"]
        try:
            shown = program.js(self.SHOWN, timeout=3)
        except HarnessError:
            return False
        now = time.time()
        return shown in {datetime.datetime.fromtimestamp(now + d, ZoneInfo(zone)).strftime("%Y-%m-%dT%H:%M")
                         for d in (-2, 0, 2)}

    def test_the_page_follows_a_change_of_the_system_zone(self):
        etc = OwnEtc(self.session, "Asia/Kolkata")
        # An alarm at a New York minute: under the first zone it is hours away.
        hhmm, due = next_alarm_minute("America/New_York", lead=55)
        written = alarm_item(hhmm, time.time() * 1000)
        program = RealPageProgram(self.session, ini=ini_with_alarms([written]))
        self.addCleanup(program.stop)
        program.start(wrap=etc.command)
        program.wait_page()
        wait_for(lambda: self.shown_matches(program, "Asia/Kolkata"), 20, "the first zone's time on the page")

        etc.set_zone("America/New_York")
        changed = time.time()
        wait_for(lambda: self.shown_matches(program, "America/New_York"), 60,
                 "the page to show the new zone's time", interval=0.5)
        log(f"\nthe page showed the new zone's time {(time.time() - changed) * 1000:.0f} ms after the change")
        self.assertGreater(due - time.time(), 5, "the change took so long that the alarm minute came too near")
        wait_for(lambda: time.time() >= due, due - time.time() + 5, "the alarm minute", interval=0.2)
        program.wait_js("!!document.querySelector('.alarm-ringing')", "true", timeout=30,
                        what=f"the alarm at {hhmm} New York time ringing")
        program.assert_alive()


class SmallFaultsTest(E2ETestCase):
    def test_saving_never_sets_the_umask_to_0(self):
        preload = shim("umask_watch", self.session.tmp)
        calls = os.path.join(self.session.tmp, "umask.log")
        program = self.launch_loaded(env={"LD_PRELOAD": preload, "TAVRIN_UMASK_LOG": calls})
        self.assertFalse(os.path.exists(program.ini_path))
        program.post("timezone:Europe/Paris", 'alarms:["07:00"]')
        program.get_alarms()
        self.assertTrue(os.path.exists(program.ini_path))
        seen = []
        if os.path.exists(calls):
            with open(calls, encoding="utf-8") as f:
                seen = f.read().split()
        self.assertNotIn("000", seen, "the umask was set to 0")
        mask = os.umask(0)
        os.umask(mask)
        self.assertEqual(os.stat(program.ini_path).st_mode & 0o777, 0o666 & ~mask)

    def test_leaving_full_screen_reads_no_freed_memory(self):
        # Freed blocks filled with a pattern at once, with no per-thread cache in between: what
        # is read after it was freed is garbage, and GLib says so.
        env = {"MALLOC_PERTURB_": "165", "GLIBC_TUNABLES": "glibc.malloc.tcache_count=0"}
        program = self.launch_loaded("-f", env=env)
        wait_for(lambda: FULL_SCREEN in program.state(), 20, "full screen")
        program.keys("Escape")
        wait_for(lambda: FULL_SCREEN not in program.state(), 20, "windowed mode")
        try:
            wait_for(lambda: self.session.frame_geometry(program.main_wid)[2:] == (WINDOW_W, WINDOW_H),
                     20, "the windowed size")
        except AssertionError as failure:
            # Seen once in ten whole runs under heavy load: say what size the window had.
            raise AssertionError(f"{failure}; the window is {self.session.frame_geometry(program.main_wid)}, "
                                 f"state {program.state()}") from None
        program.get_alarms()
        program.assert_alive()
        self.assertNotIn("no handler with id", program.stderr())
        self.assertNotIn("AddressSanitizer", program.stderr())


if __name__ == "__main__":
    main()
