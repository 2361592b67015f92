"""Keys, focus and the messages of the clock page, on the real executable under openbox."""

import json
import os
import signal
import statistics
import sys
import time

from support.call_log import CallLog, build_shim
from support.fixtures import E2ETestCase, main
from support.other_window import OtherWindow
from support.probe_steps import (FULL_SCREEN, alarms_from, keydowns, keys_then_marker, leave, navigate, page_calls,
                                 reload_then_marker, wait_full_screen)
from support.program import WINDOW_H, WINDOW_W
from support.real_page import RealPageProgram
from support.settings_file import read_settings, stored_zone, wait_stored_zone
from support.waiting import HarnessError, wait_for
from support.window_watch import PropertyWatcher
from support.xsession import SCREEN_H, SCREEN_W

MAX_ALARMS = 32767

# Every character that has to survive the page -> tavrin.ini -> script string -> page trip: the
# quoting of scripts, the escaping of the INI file, environment-variable expansion on reading,
# comment and separator characters, white space at the end, text outside the BMP.
SPECIAL_LIST = ('[{"label":"it\'s \\"quoted\\" \\\\ back\\slash\\\\"},'
                '"line\nfeed", "carriage\rreturn", "both\r\n", "</script><script>alert(1)</script><!--",'
                '"\u2028line sep", "\u2029para sep", "$HOME ${HOME} ${X} $X %PATH% `id` $(id)",'
                '"; not a comment # nor this = nor that", "tab\there \x01 \x7f", "\U0001F600 \u00e9\u00df\u4e2d",'
                '"\\u2028 \\x3c \\n"] \t ')


class PageMessageTest(E2ETestCase):
    """What the page can ask through window.tavrin.postMessage."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.shim = build_shim(cls.session.tmp)

    def test_full_screen_messages(self):
        program = self.launch_loaded()

        def first_size():
            geometry = self.session.frame_geometry(program.main_wid)
            return geometry if geometry[2:] == (WINDOW_W, WINDOW_H) else None
        windowed = wait_for(first_size, 20, "the window at its first size")

        # Each ignored text is followed by one that acts: had the first acted too, the two would
        # cancel out and the awaited state would never come.
        program.post("exitfullscreen", "fullscreen")
        wait_full_screen(program, True, "full screen after exitfullscreen (ignored), fullscreen")
        self.assertEqual(program.wait_geometry((0, 0, SCREEN_W, SCREEN_H)), (0, 0, SCREEN_W, SCREEN_H))

        ignored = ["Fullscreen", "FULLSCREEN", "fullscreen ", " fullscreen", "fullscreen\n", "fullScreen",
                   "ExitFullscreen", "EXITFULLSCREEN", "exitfullscreen ", "full screen", "fullscreen:"]
        on = True
        for text in ignored:
            # Twice, so that each text is tried in full screen and windowed.
            for _ in range(2):
                with self.subTest(text=text, full_screen=on):
                    program.post(text, "fullscreen")
                    on = not on
                    wait_full_screen(program, on, f"full screen {on} after {text!r} (ignored), fullscreen")

        program.post("exitfullscreen")
        wait_full_screen(program, False, "windowed after exitfullscreen")
        program.post("fullscreen")
        wait_full_screen(program, True)
        program.post("fullscreen")
        wait_full_screen(program, False, "windowed after fullscreen twice")
        self.assertEqual(program.wait_geometry(windowed, frame=True), windowed, "back to the former size and place")
        program.assert_alive()

    def test_alarms_list_is_handed_back_exactly(self):
        program = self.launch_loaded()
        self.assertFalse(os.path.exists(program.ini_path))
        program.post("getalarms")
        answer = program.wait_report("tavrinAlarms")["data"]
        self.assertEqual((answer["list"], answer["args"], answer["type"]), ("[]", 1, "string"),
                         "with nothing stored the page gets the text [] as its one argument")

        program.post("alarms:" + SPECIAL_LIST)
        self.assertEqual(program.get_alarms(), SPECIAL_LIST)
        self.assertEqual(read_settings(program).sections(), ["alarms"])

        # Read back by a new program from the file the first one wrote.
        again = self.launch_loaded(ini=program.read_ini())
        self.assertEqual(again.get_alarms(), SPECIAL_LIST)
        program.assert_alive()

    def test_alarms_list_limits(self):
        program = self.launch_loaded()
        filler = "\\'\n\r<\u2028\"x"
        longest = ("[" + filler * MAX_ALARMS)[:MAX_ALARMS]
        too_long = "[" + "]" * MAX_ALARMS
        self.assertEqual((len(longest), len(too_long)), (MAX_ALARMS, MAX_ALARMS + 1))

        program.post("alarms:" + longest)
        self.assertEqual(program.get_alarms(), longest, "a list of 32,767 characters is stored")

        stored = '[{"at":"06:30"}]'
        dropped = ["alarms:" + too_long, "alarms:" + longest + "]", "alarms:", "alarms: []", "alarms:{}",
                   "alarms:x[]", "alarms[]", "alarms", "Alarms:[]", "ALARMS:[]", "alarms :[]", " alarms:[]"]
        for text in dropped:
            with self.subTest(text=text[:40]):
                # The answer to getalarms is read after the text before it has been dealt with.
                program.post("alarms:" + stored, text)
                self.assertEqual(program.get_alarms(), stored)

        program.post("alarms:[]")
        self.assertEqual(program.get_alarms(), "[]")
        program.post("alarms:[")
        self.assertEqual(program.get_alarms(), "[", "nothing but the first character is checked")

    def test_time_zone_messages(self):
        program = self.launch_loaded()
        valid = ["Etc/GMT+5", "", "Etc/GMT-14", "America/Argentina/Buenos_Aires", "Abc/" * 16]
        invalid = [" Europe/Paris", "Europe/Paris ", "Europe/Paris\t", "Europe/Par is", "Etc/GMT.5",
                   ".", "Abc/" * 16 + "x", "Europe/Paris;x", "Europe/Paris\n", "../../etc"]
        for zone in valid:
            with self.subTest(zone=zone):
                self.assertLessEqual(len(zone), 64)
                program.post("timezone:" + zone)
                wait_stored_zone(program, zone)
        texts = ["timezone:" + zone for zone in invalid] + \
            ["Timezone:Europe/Oslo", "timezone Europe/Oslo", "timezone :Europe/Oslo", "timezone", " timezone:UTC"]
        for text in texts:
            with self.subTest(text=text):
                # The answer to getalarms is read after the text before it has been dealt with.
                program.post(text)
                program.get_alarms()
                self.assertEqual(stored_zone(program), valid[-1])
        self.assertEqual(read_settings(program).sections(), ["clock"])

    def test_alarm_brings_back_a_minimised_window(self):
        calls = CallLog(self.session.tmp)
        program = self.launch_loaded(env=calls.env(self.shim))
        wid = program.main_wid
        watcher = PropertyWatcher(self.session, wid)
        self.addCleanup(watcher.close)

        def minimise():
            # A focus call left over from the last activation can undo a minimise that comes
            # right after it (the late activation test shows that); this test is about alarms.
            for attempt in range(3):
                program.get_alarms()
                program.minimise()
                try:
                    return wait_for(lambda: self.session.window_iconic(wid) and not self.session.window_mapped(wid),
                                    5 if attempt < 2 else 20, "the window to be minimised")
                except HarnessError:
                    if attempt == 2:
                        raise

        minimise()
        mark = calls.count()
        program.post("alarm ", "alarms", "Alarm", "ALARM", " alarm", "alarm\n")
        program.get_alarms()
        self.assertEqual(calls.names(mark), [], "texts that only resemble alarm do nothing")
        self.assertTrue(self.session.window_iconic(wid))

        delays, hints = [], []
        for round_ in range(3):
            with self.subTest(round=round_):
                if round_:
                    minimise()
                mark, events = calls.count(), watcher.count()
                posted = program.post("alarm")
                restored = wait_for(lambda: watcher.first(
                    lambda e: e[1] == "MapNotify", events), 20, "the window to be mapped again")
                wait_for(lambda: self.session.window_mapped(wid) and not self.session.window_iconic(wid), 20,
                         "the window to be restored")
                # The page stamps the report right after postMessage returns.
                delays.append(restored[0] - posted["t"] / 1000)
                wait_for(lambda: "urgency" in calls.names(mark), 20, "the attention request")
                names = calls.names(mark)
                self.assertEqual([n for n in names if n != "urgency"][:3], ["beep", "deiconify", "present"],
                                 f"beep, then restore, then raise: {names}")
                self.assertEqual(names.index("urgency"), 3, f"attention asked last: {names}")
                # The toolkit sets the hint only while the window is not active yet, and clears
                # it when the window gets the focus; the raise usually wins that race or loses it
                # by a few milliseconds.
                hint = calls.records()[mark + 3][2]
                hints.append(hint)
                if hint == "1":
                    wait_for(lambda: watcher.first(lambda e: e[1] == "WM_HINTS", events), 20,
                             "the urgency hint to reach the window's WM_HINTS")
                wait_for(lambda: self.session.active_window() == wid, 20, "the restored window to be active")
                wait_for(lambda: not self.session.window_urgent(wid), 20, "the hint to clear once active")
        print(f"\nalarm -> window mapped again: {', '.join(f'{d * 1000:.1f}' for d in delays)} ms "
              f"(median {statistics.median(delays) * 1000:.1f} ms); urgency hint set in {hints.count('1')} of "
              f"{len(hints)}", file=sys.stderr)
        program.assert_alive()


class KeyTest(E2ETestCase):
    """Keys typed with xdotool into the focused window, as a user would."""

    def test_window_keys_never_reach_the_page(self):
        program = self.launch_loaded()
        for keys in (["F11"], ["shift+F11"], ["ctrl+F11"]):
            with self.subTest(keys=keys):
                got = keys_then_marker(program, *keys)
                wait_full_screen(program, True, f"full screen after {keys}")
                self.assertEqual(keydowns(got), [], f"{keys} reached the page")
                got = keys_then_marker(program, "F11")
                wait_full_screen(program, False, "windowed after F11 again")
                self.assertEqual(keydowns(got), [])

        got = keys_then_marker(program, "F11", "Escape")
        wait_full_screen(program, False, "windowed after F11, Esc")
        self.assertEqual(keydowns(got), [], "Esc that leaves full screen stays with the window")

        got = keys_then_marker(program, "Escape", "Escape")
        self.assertEqual(keydowns(got), [("Escape", False, False, False)] * 2, "Esc while windowed")
        self.assertNotIn(FULL_SCREEN, program.state())

        for keys in (["F5"], ["ctrl+F5"], ["shift+F5"]):
            with self.subTest(keys=keys):
                before = program.reports("loaded")[-1]["page"]
                got = reload_then_marker(program, *keys)
                loads = [r for r in got if r["kind"] == "loaded"]
                self.assertEqual(len(loads), 1, f"{keys} reloads the page once")
                self.assertNotEqual(loads[0]["page"], before, "a new document")
                self.assertEqual(loads[0]["data"]["href"], program.loaded["data"]["href"], "the same address")
                self.assertEqual(keydowns(got), [], f"{keys} reached the page")

        # Typed fast, the windowed Esc is still inside the engine when F11 comes.
        with self.subTest("Esc, x, F11 typed fast"):
            got = keys_then_marker(program, "Escape", "x", "F11", burst=True)
            self.assertEqual(keydowns(got), [("Escape", False, False, False), ("x", False, False, False)])
            # Named: after the reloads above, an old document's poll may still be open.
            page = program.reports("loaded")[-1]["page"]
            wait_full_screen(program, True, "full screen after Esc, x, F11 typed fast", timeout=10, page=page)
        program.assert_alive()

    def test_esc_in_full_screen_is_the_dialog_s_while_the_page_holds_one(self):
        program = self.launch_loaded()
        program.post("dialog:1")
        got = keys_then_marker(program, "F11")
        wait_full_screen(program, True, "full screen after F11")
        got = keys_then_marker(program, "Escape", "Escape")
        self.assertEqual(keydowns(got), [("Escape", False, False, False)] * 2, "Esc goes to the page's dialog")
        wait_full_screen(program, True, "still full screen after Esc over a dialog")
        program.post("dialog:0")
        # Through the program and back: it has taken the message before the key comes.
        alarms_from(program)
        got = keys_then_marker(program, "Escape")
        wait_full_screen(program, False, "windowed after Esc once the dialog closed")
        self.assertEqual(keydowns(got), [], "Esc that leaves full screen stays with the window")
        # A reload starts a page with no dialog, whatever the last one said.
        program.post("dialog:1")
        keys_then_marker(program, "F11")
        wait_full_screen(program, True, "full screen again")
        reload_then_marker(program, "F5")
        got = keys_then_marker(program, "Escape")
        # Named: the old document's poll may still be open.
        page = program.reports("loaded")[-1]["page"]
        wait_full_screen(program, False, "windowed after Esc in the reloaded page", page=page)
        self.assertEqual(keydowns(got), [])

    def test_esc_closes_the_clock_page_s_dialog_first_then_full_screen(self):
        program = RealPageProgram(self.session)
        self.addCleanup(program.stop)
        program.start()
        program.wait_page()

        def full_screen(on, what):
            # The real page answers no "getalarms" round trip: a script through the program does.
            wait_for(lambda: (FULL_SCREEN in program.state()) == on, 20, what)
            program.js("1")
            self.assertEqual(FULL_SCREEN in program.state(), on, f"the window left {what} again")
        program.keys("F11")
        full_screen(True, "full screen after F11")
        open_dialog = "String(!!document.querySelector('.alarms-sheet'))"
        program.keys("ctrl+a")
        program.wait_js(open_dialog, "true", what="the alarms dialog open")
        program.keys("Escape")
        program.wait_js(open_dialog, "false", what="the alarms dialog closed by Esc")
        full_screen(True, "still full screen after the Esc that closed the dialog")
        program.keys("Escape")
        full_screen(False, "windowed after the second Esc")
        # With no dialog, Esc leaves full screen at once, as before.
        program.keys("F11")
        full_screen(True, "full screen after F11 again")
        program.keys("Escape")
        full_screen(False, "windowed after Esc with no dialog")
        program.assert_alive()

    def test_page_shortcuts_and_ordinary_keys(self):
        program = self.launch_loaded()
        cases = [
            (["ctrl+a"], ["alarms"], [("a", True, False, False)]),
            (["ctrl+t"], ["timezone"], [("t", True, False, False)]),
            (["ctrl+a", "ctrl+t", "ctrl+a"], ["alarms", "timezone", "alarms"],
             [("a", True, False, False), ("t", True, False, False), ("a", True, False, False)]),
            (["ctrl+shift+a"], [], [("A", True, True, False)]),
            (["ctrl+alt+a"], [], [("a", True, False, True)]),
            (["alt+a"], [], [("a", False, False, True)]),
            (["ctrl+shift+t"], [], [("T", True, True, False)]),
            (["a"], [], [("a", False, False, False)]),
            (["A"], [], [("A", False, True, False)]),
            (["x", "y"], [], [("x", False, False, False), ("y", False, False, False)]),
            (["Return", "space", "Tab", "BackSpace", "F1"], [],
             [("Enter", False, False, False), (" ", False, False, False), ("Tab", False, False, False),
              ("Backspace", False, False, False), ("F1", False, False, False)]),
            (["ctrl+a", "b", "c"], ["alarms"],
             [("a", True, False, False), ("b", False, False, False), ("c", False, False, False)]),
        ]
        # Fast typing: a press still on its way through the engine when the next one comes.
        cases.append((["ctrl+a", "ctrl+t", "z"] * 4, ["alarms", "timezone"] * 4,
                      [("a", True, False, False), ("t", True, False, False), ("z", False, False, False)] * 4, True))
        for keys, expected_calls, expected_keys, *burst in cases:
            with self.subTest(keys=keys, burst=bool(burst)):
                # Ctrl+T ends each case: its page call follows any earlier one through the same queue.
                got = keys_then_marker(program, *keys, "ctrl+t", burst=bool(burst))
                calls = page_calls(got)
                self.assertEqual(calls[-1:], ["timezone"], "the closing Ctrl+T")
                self.assertEqual(calls[:-1], expected_calls, f"page calls for {keys}")
                self.assertEqual(keydowns(got)[:-1], expected_keys, f"keys the page got for {keys}")
                for r in got:
                    if r["kind"] == "tavrinKey":
                        self.assertEqual((r["data"]["args"], r["data"]["type"]), (1, "string"))
        program.assert_alive()

    def test_typing_reaches_the_page_without_a_click(self):
        program = self.launch_loaded()
        wid = program.main_wid
        wait_for(lambda: self.session.active_window() == wid, 20, "the new window to be active")
        got = keys_then_marker(program, "s", activate=False)
        self.assertEqual(keydowns(got), [("s", False, False, False)], "typing right after start-up")

        got = reload_then_marker(program, "F5", activate=False)
        self.assertEqual([r["kind"] for r in got if r["kind"] == "loaded"], ["loaded"])
        got = keys_then_marker(program, "u", activate=False)
        self.assertEqual(keydowns(got), [("u", False, False, False)], "typing after F5")

        other = OtherWindow(self.session)
        self.addCleanup(other.destroy)
        for round_ in range(2):
            with self.subTest(round=round_):
                other.activate()
                mark = program.report_count()
                self.session.xdotool("key", "q")
                program.activate()
                got = keys_then_marker(program, "r", activate=False)
                self.assertEqual(keydowns(got), [("r", False, False, False)],
                                 "typing after the window was activated again (the q went elsewhere)")
                self.assertNotIn("q", [k[0] for k in keydowns(program.reports()[mark:])])
        program.assert_alive()

    def test_late_activation_does_not_pull_the_window_back(self):
        # A busy program handles an activation late, after the user has already moved on: it
        # must not take the window back from where the user put it.
        program = self.launch_loaded()
        wid = program.main_wid
        other = OtherWindow(self.session)
        self.addCleanup(other.destroy)
        cases = [
            ("another window activated", lambda: other.activate(),
             lambda: self.session.active_window() == other.id),
            ("the window minimised", lambda: self.session.xdotool("windowminimize", str(wid)),
             lambda: self.session.window_iconic(wid)),
        ]
        for name, move_on, moved_on in cases:
            with self.subTest(name):
                other.activate()
                program.get_alarms()
                os.kill(program.pid, signal.SIGSTOP)
                try:
                    self.session.xdotool("windowactivate", str(wid))
                    wait_for(lambda: self.session.active_window() == wid, 20, "the clock window to be activated")
                    move_on()
                    wait_for(moved_on, 20, name)
                finally:
                    os.kill(program.pid, signal.SIGCONT)
                # The answer comes through the event loop after the queued activation work; the
                # window manager then needs a moment for any request it got.
                program.get_alarms()
                time.sleep(1)
                self.assertTrue(moved_on(), f"{name}, then the program took the window back "
                                f"(active window {self.session.active_window():#x}, clock window {wid:#x}, "
                                f"minimised {self.session.window_iconic(wid)})")
                if self.session.window_iconic(wid):
                    program.activate()
        program.assert_alive()


class ForeignDocumentTest(E2ETestCase):
    """Only the clock page itself is listened to, not a document it navigated to."""

    INI = '[clock]\ntimezone=Europe/Paris\n[alarms]\nlist=["mine"]\n'
    PAGES = ("html/index.html", "html/other.html", "elsewhere/evil.html")
    EVIL = ['alarms:["evil"]', "timezone:Evil/Zone", "fullscreen", "alarm", "getalarms", "timezone:"]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.shim = build_shim(cls.session.tmp)

    def assert_nothing_changed(self, program, calls, home, evil_pages):
        # Messages go through one queue: the clock page's full-screen request is carried out
        # after everything the other documents sent. Had they toggled, this would leave it.
        program.post("fullscreen", page=home)
        wait_full_screen(program, True, "full screen at the clock page's own request", page=home)
        program.post("fullscreen", page=home)
        wait_full_screen(program, False, page=home)
        self.assertEqual(alarms_from(program, home), '["mine"]')
        self.assertEqual(stored_zone(program), "Europe/Paris")
        self.assertNotIn("beep", calls.names(), "an alarm from another document")
        self.assertEqual([r["page"] for r in program.reports("tavrinAlarms") if r["page"] in evil_pages], [],
                         "the stored list was handed to another document")

    def test_documents_the_page_navigated_to(self):
        calls = CallLog(self.session.tmp)
        program = self.launch_loaded(ini=self.INI, pages=self.PAGES, env=calls.env(self.shim))
        home, clock_url = program.loaded["page"], program.loaded["data"]["href"]
        evil_pages = []
        targets = [program.file_url("html/other.html"), program.file_url("elsewhere/evil.html"),
                   program.probe.page_url(program.run_id),
                   program.probe.page_url(program.run_id).replace("127.0.0.1", "localhost")]
        for target in targets:
            with self.subTest(target=target):
                evil = navigate(program, home, target)["page"]
                evil_pages.append(evil)
                program.post(*self.EVIL, page=evil)
                if target.startswith("file:"):
                    # Posted while leaving: the message must not count as the clock page's.
                    js = ("window.tavrin.postMessage('timezone:While/Leaving');"
                          f"location.href = {json.dumps(clock_url)}")
                    home = leave(program, evil, js)
                else:
                    # A web page cannot open a local file, but it can go back to one.
                    home = leave(program, evil, "history.back()", back_to=home)
                self.assert_nothing_changed(program, calls, home, evil_pages)

    def test_document_posting_while_the_clock_page_loads(self):
        # The old document runs until the new one replaces it: it keeps posting meanwhile.
        program = self.launch_loaded(ini=self.INI, pages=self.PAGES)
        clock_url = program.loaded["data"]["href"]
        evil = navigate(program, program.loaded["page"], program.file_url("html/other.html"))["page"]
        js = ("var n = 0, ch = new MessageChannel();"
              "ch.port1.onmessage = function () {"
              "  window.tavrin.postMessage('timezone:Race/' + (++n)); if (n < 20000) ch.port2.postMessage(0); };"
              f"location.href = {json.dumps(clock_url)}; ch.port2.postMessage(0);")
        home = leave(program, evil, js)
        self.assertEqual(alarms_from(program, home), '["mine"]')
        self.assertEqual(stored_zone(program), "Europe/Paris")

    def test_the_clock_page_with_another_query_or_fragment_is_still_itself(self):
        program = self.launch_loaded(ini=self.INI, pages=self.PAGES)
        page = program.loaded["page"]
        base = program.file_url("html/index.html")
        for n, url in enumerate((base + "?tz=Asia/Tokyo", base + "#alarms", base + "?x=1#y")):
            with self.subTest(url=url):
                page = navigate(program, page, url)["page"]
                program.post(f"timezone:Query/Ok{n}", page=page)
                wait_stored_zone(program, f"Query/Ok{n}")

    def test_a_web_clock_page_counts_by_origin(self):
        program = self.launch(ini=self.INI, start=False)
        address = program.probe.page_url(program.run_id)
        program.args = [address]
        program.start()
        program.wait_window()
        home = program.wait_loaded()["page"]

        page = navigate(program, home, address.replace("/index.html", "/other.html?x=1"))["page"]
        program.post("timezone:Same/Origin", page=page)
        wait_stored_zone(program, "Same/Origin")

        evil = navigate(program, page, address.replace("127.0.0.1", "localhost"))["page"]
        program.post("timezone:Other/Host", 'alarms:["evil"]', page=evil)
        page = leave(program, evil, "history.back()", back_to=page)
        self.assertEqual(alarms_from(program, page), '["mine"]')
        self.assertEqual(stored_zone(program), "Same/Origin")


if __name__ == "__main__":
    main()
