"""The real clock page in the real program: an alarm and a timer that ring while the window is
minimised, the stored alarms and time zone across restarts, sound without a click, kept preferences."""

import json
import os
import sys
import time

from support.fixtures import E2ETestCase, main
from support.local_storage import local_storage_files, local_storage_value
from support.program import Program, minimise
from support.real_page import RealPageProgram, next_alarm_minute, write_audio_pages
from support.screen import differing_after_expose, lit_pixels, screenshot, wait_painted
from support.settings_file import alarm_item, ini_with_alarms, read_settings, stored, stored_alarms
from support.waiting import HarnessError, wait_for
from support.window_watch import WindowWatcher

# No clock changes, and an offset of half an hour: a page that used UTC, or the test's own
# zone, would ring at the wrong minute.
ZONE = "Asia/Kolkata"

# Screenshots for a person to look at, when TAVRIN_E2E_SHOTS names a folder.
SHOTS = os.environ.get("TAVRIN_E2E_SHOTS")

PRESSED_24H = "document.getElementById('btn-24h').getAttribute('aria-pressed')"
ANALOG_SHOWN = "!document.getElementById('analog').hidden"


def log(text):
    print(text, file=sys.stderr)


class RealPageCase(E2ETestCase):
    def launch_real(self, ini=None):
        program = RealPageProgram(self.session, ini=ini, env={"TZ": ZONE})
        self.addCleanup(program.stop)
        return program

    def shot(self, program, name):
        if SHOTS:
            wait_painted(self.session, program.main_wid)
            os.makedirs(SHOTS, exist_ok=True)
            screenshot(self.session, os.path.join(SHOTS, name + ".png"))

    def restart(self, program):
        """Closes the window as the user would, checks a clean exit, and starts the program again
        on the same folder; returns the page's "loaded" report."""
        self.assertEqual(program.close_and_wait(), 0, program.stderr()[-2000:])
        program.start()
        return program.wait_page()


class ClockPageTest(RealPageCase):
    def test_alarm_rings_while_minimised_and_the_list_outlives_a_restart(self):
        hhmm, due = next_alarm_minute(ZONE, lead=40)
        written = alarm_item(hhmm, time.time() * 1000)
        program = self.launch_real(ini=ini_with_alarms([written]))
        program.start()
        program.wait_page()
        wid = program.main_wid
        watcher = WindowWatcher(self.session, wid)
        self.addCleanup(watcher.close)

        minimise(program)
        minimised_at = time.time()
        self.assertGreater(due - minimised_at, 5, "start-up took so long that the alarm minute came too near")
        # Nothing rings early: the window stays down until the minute.
        wait_for(lambda: time.time() >= due - 1, due - minimised_at + 5, "the second before the alarm minute",
                 interval=0.2)
        self.assertTrue(self.session.window_iconic(wid) and not self.session.window_mapped(wid),
                        "the window came back before the alarm minute")
        self.assertEqual(stored_alarms(program), [written], "nothing was stored before the alarm")

        def restored():
            return self.session.window_mapped(wid) and not self.session.window_iconic(wid)
        try:
            wait_for(restored, 30, f"the window to come back at the alarm minute {hhmm} ({ZONE})", interval=0.02)
        except HarnessError as e:
            raise AssertionError(f"{e}; the page at {program.js('Date()')}") from None
        seen = time.time()
        # The watcher reads its events in a thread of its own, which a busy machine may run later
        # than the polls above saw the window back.
        wait_for(lambda: any(name == "map" for _, name in watcher.since(minimised_at)), 10,
                 "the map event after the minimise")
        maps = [t for t, name in watcher.since(minimised_at) if name == "map"]
        # Restored, the window must show the page again, not the black of an engine that stopped drawing.
        painted = wait_painted(self.session, wid)
        log(f"\nalarm minute -> window mapped: {(maps[0] - due) * 1000:.0f} ms "
            f"(restored state seen by polling after {(seen - due) * 1000:.0f} ms, page drawn after "
            f"{(painted - due) * 1000:.0f} ms)")
        self.assertGreaterEqual(maps[0], due, "the window was mapped before the alarm minute")
        self.assertLessEqual(maps[0] - due, 2.0, "the window came back more than 2 s after the alarm minute")

        # The toolkit clears the hint once the window has the focus; the watcher saw each write.
        wait_for(lambda: any(name == "urgent" for _, name in watcher.since(minimised_at)), 10,
                 "the urgency hint in WM_HINTS")

        # The alarm rings in the page: its view, and a tone that started without any input.
        program.wait_js("!!document.querySelector('.alarm-ringing')", "true", what="the ringing view")
        program.wait_js("window.tavrinAudioState()", "running", what="the alarm tone's audio running")

        # A one-time alarm switches itself off once it fell due; the rest of it is kept.
        # The library replaces the file by deleting it first: a read may find none for a moment.
        wait_for(lambda: (stored_alarms(program) or [{}])[0].get("enabled") is False, 20,
                 "tavrin.ini to hold the alarm switched off")
        after = stored_alarms(program)
        # While it rings, the list also holds when the ring began, so that a reload rings on.
        ring = after[0].pop("ringing", None)
        switched_off = dict(written, enabled=False, handled=int(due * 1000))
        self.assertEqual(after, [switched_off])
        self.assertTrue(ring and ring["at"] == int(due * 1000) and ring["source"] == "schedule"
                        and int(due * 1000) <= ring["since"] <= int(due * 1000) + 30000, ring)
        self.shot(program, "alarm-ringing")

        # Stopped with Enter, the alarm leaves nothing ringing behind.
        program.keys("Return")
        wait_for(lambda: "ringing" not in ((stored_alarms(program) or [{"ringing": None}])[0]), 20,
                 "tavrin.ini to hold the ring answered")
        self.assertEqual(stored_alarms(program), [switched_off])

        # Restart: start-up leaves tavrin.ini alone, and the page still lists the alarm, off.
        before = program.read_ini()
        loaded = self.restart(program)
        self.assertNotIn("?", loaded["data"]["href"], "no zone, no alarm button: a bare address")
        program.keys("ctrl+a")
        row = "document.querySelector('.alarm-row[data-id=\"a1\"]')"
        program.wait_js(f"!!{row}", "true", what="the alarm in the alarms view")
        self.assertEqual(program.js(f"{row}.querySelector('.alarm-time').getAttribute('datetime')"), hhmm)
        self.assertEqual(program.js(f"{row}.querySelector('.alarm-status').textContent"), "Off")
        self.assertEqual(program.js(f"{row}.querySelector('input[type=checkbox]').checked"), "false")
        self.assertEqual(program.js("document.querySelectorAll('.alarms-list > li').length"), "1")
        self.shot(program, "alarms-after-restart")
        self.assertEqual(program.read_ini(), before, "start-up changed tavrin.ini")
        self.assertEqual(program.close_and_wait(), 0)
        self.assertEqual(program.read_ini(), before, "closing changed tavrin.ini")

    def test_timer_ends_while_minimised_and_the_window_comes_forward(self):
        program = self.launch_real()
        program.start()
        program.wait_page()
        wid = program.main_wid
        watcher = WindowWatcher(self.session, wid)
        self.addCleanup(watcher.close)

        # A one-minute timer, typed as a user would into the timers view.
        program.js("document.getElementById('btn-timers').click(), "
                   "document.getElementById('timer-duration').value = '1', "
                   "document.querySelector('.timer-new').requestSubmit(), 'set'")
        # The timers are this clock's own, in its tavrin.ini.
        timers = wait_for(lambda: stored(program, "page", "tavrin.timers"), 20, "the timer in tavrin.ini")
        ends = json.loads(timers)[0]["endsAt"] / 1000
        self.assertEqual(program.js("document.querySelector('#timers-view .timer-digits').textContent"), "1:00")
        minimise(program)
        minimised_at = time.time()
        self.assertGreater(ends - minimised_at, 20, "setting the timer took too long")
        wait_for(lambda: time.time() >= ends - 1, ends - minimised_at + 5, "the second before the timer's end",
                 interval=0.2)
        self.assertTrue(self.session.window_iconic(wid) and not self.session.window_mapped(wid),
                        "the window came back before the timer ended")

        def restored():
            return self.session.window_mapped(wid) and not self.session.window_iconic(wid)
        wait_for(restored, 30, "the window to come back when the timer ends", interval=0.02)
        # The watcher reads its events in a thread of its own, which a busy machine may run later
        # than the polls above saw the window back.
        wait_for(lambda: any(name == "map" for _, name in watcher.since(minimised_at)), 10,
                 "the map event after the minimise")
        maps = [t for t, name in watcher.since(minimised_at) if name == "map"]
        log(f"\ntimer end -> window mapped: {(maps[0] - ends) * 1000:.0f} ms")
        self.assertGreaterEqual(maps[0], ends - 0.05, "the window was mapped before the timer ended")
        self.assertLessEqual(maps[0] - ends, 2.0, "the window came back more than 2 s after the timer ended")
        wait_for(lambda: any(name == "urgent" for _, name in watcher.since(minimised_at)), 10,
                 "the urgency hint in WM_HINTS")
        # It rings as an alarm does, and the name is read out once.
        program.wait_js("!!document.querySelector('.alarm-ringing')", "true", what="the ringing view")
        self.assertIn("Time is up", program.js("document.querySelector('.alarm-ringing').textContent"))
        self.assertRegex(program.js("document.getElementById('ring-announce').textContent"),
                         r"^1 min timer: time is up\.$")
        self.shot(program, "timer-ringing")

    def test_zone_from_the_picker_is_stored_and_shown_after_a_restart(self):
        program = self.launch_real()
        program.start()
        program.wait_page()
        self.assertEqual(program.js("document.getElementById('zone-panel').hidden"), "true")

        program.keys("ctrl+t")
        program.wait_js("!document.getElementById('picker').hidden", "true", what="the zone picker to open")
        program.wait_js("document.activeElement.id", "picker-search")
        self.session.xdotool("type", "--delay", "60", "Tokyo")
        program.wait_js("(document.querySelector('#picker-list [aria-selected=\"true\"]') || {dataset: {}})"
                        ".dataset.zone", "Asia/Tokyo", what="Tokyo highlighted in the picker")
        program.keys("Return")
        try:
            wait_for(lambda: stored(program, "clock", "timezone") == "Asia/Tokyo", 20,
                     "tavrin.ini to hold timezone=Asia/Tokyo")
        except HarnessError as e:
            raise AssertionError(f"{e}; tavrin.ini: {program.read_ini() if os.path.exists(program.ini_path) else None}")
        program.wait_js("document.getElementById('picker').hidden", "true", what="the picker to close")
        program.wait_js("document.getElementById('zone-place').textContent", "Tokyo")
        self.assertEqual(read_settings(program).sections(), ["clock"], "nothing but the zone was stored")

        before = program.read_ini()
        stat = os.stat(program.ini_path)
        loaded = self.restart(program)
        self.assertTrue(loaded["data"]["href"].endswith("/html/index.html?tz=Asia/Tokyo"), loaded["data"]["href"])
        program.wait_js("document.getElementById('zone-panel').hidden", "false", what="the zone panel")
        program.wait_js("document.getElementById('zone-place').textContent", "Tokyo")
        # Tokyo is 3 h 30 min ahead of the window's own zone.
        # (In the engine's English: Intl's short units, "hr"/"hrs" as the locale's English has it.)
        self.assertRegex(program.js("document.getElementById('zone-offset').textContent"), r"^\+3 hrs? 30 mins?$",
                         "the panel's offset from local time")
        self.shot(program, "tokyo-after-restart")
        after = os.stat(program.ini_path)
        self.assertEqual(program.read_ini(), before)
        self.assertEqual((after.st_ino, after.st_mtime_ns), (stat.st_ino, stat.st_mtime_ns),
                         "tavrin.ini was written again at start-up")

    def test_sound_without_a_click_only_on_the_clock_page(self):
        program = Program(self.session, pages=(), env={"TZ": ZONE})
        self.addCleanup(program.stop)
        write_audio_pages(program)
        program.start()
        program.wait_window()
        # The clock page, another page it goes to, and the clock page again with a query.
        expected = [("index.html", "running"), ("other.html", "suspended"), ("index.html?again=1", "running")]
        seen = []
        mark = 0
        for _ in expected:
            report = program.wait_report("audio", after=mark)
            mark = program.reports().index(report) + 1
            seen.append((report["data"]["href"].rsplit("/", 1)[-1], report["data"]["state"]))
        self.assertEqual(seen, expected, "AudioContext state a second and a half after each load")


    def test_views_opened_by_key_draw_while_the_pointer_is_still(self):
        program = self.launch_real()
        program.start()
        program.wait_page()
        wid = program.main_wid
        wait_painted(self.session, wid)
        # A still pointer for a few seconds: the controls and the cursor are hidden.
        program.wait_js("String(document.documentElement.classList.contains('idle'))", "true",
                        what="the page's idle state")
        for key, view in (("t", "timers-view"), ("s", "stopwatch-view"), ("c", None), ("t", "timers-view")):
            program.keys(key)
            if view is None:
                program.wait_js("String(document.documentElement.classList.contains('in-mode'))", "false",
                                what="the clock back")
                continue
            program.wait_js(f"String(!document.getElementById('{view}').hidden)", "true", what=f"the {view}")
            # With no timer yet, the form for one is all the timers view holds: it must be in
            # sight, and its duration field ready to type in, without a move of the mouse. The
            # pause lets the engine replace the clock's last frame, which would pass for the view.
            time.sleep(2)
            wait_for(lambda: lit_pixels(self.session, wid) >= 50, 10, f"the {view} drawn after {key}")
            self.assertEqual(program.js("document.documentElement.classList.contains('idle')"), "true",
                             "something woke the page: the test no longer shows the still pointer's case")
            if view == "timers-view":
                self.assertEqual(program.js("document.activeElement.id"), "timer-duration")
        self.shot(program, "timers-opened-idle")


    def test_every_change_reaches_the_window(self):
        """Where the engine hands over a whole frame for each change and the program has only the
        changed parts drawn, no part of the window may keep an older frame: after the seconds
        tick, the seconds go, the analog face comes and a view opens, the window is as a whole
        redraw of it."""
        # The pointer away from the window, which stays still: the page's controls stay hidden.
        self.session.xdotool("mousemove", "--sync", "0", "0")
        program = self.launch_real()
        program.start()
        program.wait_page()
        wid = program.main_wid
        wait_painted(self.session, wid)
        program.wait_js("String(document.documentElement.classList.contains('idle'))", "true",
                        what="the page's idle state")
        time.sleep(3)  # the controls' fade, and a few ticks of the seconds
        steps = (
            (lambda: program.keys("colon"), "document.getElementById('btn-seconds').getAttribute('aria-pressed')",
             "false", "the seconds hidden"),
            (lambda: program.js("document.getElementById('btn-analog').click(), 'ok'"), ANALOG_SHOWN, "true",
             "the analog face"),
            (lambda: program.keys("s"), "String(!document.getElementById('stopwatch-view').hidden)", "true",
             "the stopwatch"),
            (lambda: program.keys("c"), "String(document.documentElement.classList.contains('in-mode'))", "false",
             "the clock"),
        )
        for act, check, expected, what in steps:
            act()
            program.wait_js(check, expected, what=what)
            for _ in range(3):
                # Away from the minute's turn, the face stands still for the comparison.
                wait_for(lambda: 2 <= time.time() % 60 < 50, 60, "a quiet part of the minute", interval=0.2)
                time.sleep(1.5)
                differing = differing_after_expose(self.session, wid)
                if differing is not None:
                    break
            self.assertEqual(differing, 0, f"pixels of the window that a whole redraw changed, with {what}")


class PreferencesTest(RealPageCase):
    """In a session of its own: the engine's storage lives in the session's HOME."""

    def test_preferences_outlive_a_restart(self):
        program = self.launch_real()
        program.start()
        program.wait_page()
        home = os.path.join(self.session.tmp, "home")
        self.assertEqual(program.js("String(localStorage.getItem('tavrin.clock.prefs'))"), "null")
        was_24h = program.js(PRESSED_24H) == "true"
        self.assertEqual(program.js(ANALOG_SHOWN), "false")

        # The first two Tab stops are the 24-hour and analog buttons.
        program.keys("Tab", "space")
        program.wait_js(PRESSED_24H, str(not was_24h).lower(), what="the 24-hour button to switch")
        program.keys("Tab", "space")
        program.wait_js(ANALOG_SHOWN, "true", what="the analog face")
        want = {"hour12": was_24h, "analog": True}

        def written():
            text = stored(program, "page", "tavrin.clock.prefs")
            prefs = json.loads(text) if text else None
            return prefs if prefs and all(prefs.get(k) == v for k, v in want.items()) else None
        # They belong to this clock's folder, beside its alarms.
        prefs = wait_for(written, 20, "the preferences in tavrin.ini")

        self.restart(program)
        program.wait_js(PRESSED_24H, str(not was_24h).lower(), what="the 24-hour setting after a restart")
        self.assertEqual(program.js(ANALOG_SHOWN), "true", "the analog face after a restart")
        self.assertEqual(json.loads(stored(program, "page", "tavrin.clock.prefs")), prefs)
        self.shot(program, "preferences-after-restart")
        found = [local_storage_value(path, "tavrin.clock.prefs") for path in local_storage_files(home)]
        self.assertEqual([v for v in found if v], [], "the preferences went into the engine's shared storage")


if __name__ == "__main__":
    main()
