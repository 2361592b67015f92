"""What the clock page keeps belongs to its folder: two clocks on two folders share nothing, a
clock's preferences, stopwatch and timers are in its own tavrin.ini and come back after a restart,
and what the engine's shared storage held is taken over once. Reloads the program starts keep the
zone picked last and the input being typed. The engine's own settings reach only the program's
own page, never a page named on the command line or in tavrin.ini, nor the user's browser."""

import json
import os
import sys
import time

from support.browser import FakeBrowser
from support.engine import engine_version, kill_web_process, web_processes
from support.fixtures import E2ETestCase, main
from support.local_storage import local_storage_files, local_storage_value
from support.locations import EXE
from support.own_etc import OwnEtc
from support.real_page import RealPageProgram
from support.settings_file import alarm_item, ini_with_alarms, stored
from support.waiting import wait_for

ZONE = "Asia/Kolkata"
PREFS = "tavrin.clock.prefs"
STOPWATCH = "tavrin.stopwatch"
TIMERS = "tavrin.timers"
ANALOG_SHOWN = "String(!document.getElementById('analog').hidden)"
CHIP_SHOWN = "String(!!document.getElementById('sw-chip') && !document.getElementById('sw-chip').hidden)"
TAKEN = "tavrin.pagestore.taken"
ENGINE_VARIABLES = {
    "Malloc": "1",
    "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
    "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR": "1",
    "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
    "GIO_USE_NETWORK_MONITOR": "base",
    "GIO_USE_PROXY_RESOLVER": "dummy",
    "JSC_useConcurrentJIT": "0",
    "JSC_numberOfGCMarkers": "1",
}


def own_page_variables():
    """What the program's own page gets: ENGINE_VARIABLES, and where the engine sends the whole view
    for every change (2.54 on), GTK told to draw it in the program."""
    expected = dict(ENGINE_VARIABLES)
    if engine_version(EXE) >= (2, 54):
        expected["GDK_RENDERING"] = "image"
    return expected


def log(text):
    print(text, file=sys.stderr)


def key_script(key, target="document"):
    """A key press delivered to the page's own handlers, as a script."""
    return f"{target}.dispatchEvent(new KeyboardEvent('keydown', {{key: {json.dumps(key)}, bubbles: true}}))"


def page_entry(program, key):
    return stored(program, "page", key)


def json_entry(program, key):
    text = page_entry(program, key)
    return json.loads(text) if text else None


def engine_environment(program):
    """The engine variables in the environment of the program's web process, as {name: value}."""
    pids = wait_for(lambda: web_processes(program), 20, "the engine's web process")
    with open(f"/proc/{pids[0]}/environ", "rb") as f:
        pairs = [item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item]
    found = {k.decode(): v.decode() for k, v in pairs}
    return {name: found[name] for name in FakeBrowser.ENGINE_VARIABLES if name in found}


class PageStateCase(E2ETestCase):
    def launch_real(self, ini=None, env=None):
        program = RealPageProgram(self.session, ini=ini, env=dict({"TZ": ZONE}, **(env or {})))
        self.addCleanup(program.stop)
        return program

    def restart(self, program):
        self.assertEqual(program.close_and_wait(), 0, program.stderr()[-2000:])
        program.start()
        return program.wait_page()

    def shared_values(self, key):
        """The value of `key` in any of the engine's localStorage files of the session, or None."""
        home = os.path.join(self.session.tmp, "home")
        for path in local_storage_files(home):
            value = local_storage_value(path, key)
            if value is not None:
                return value
        return None


class FolderOwnsItsStateTest(PageStateCase):
    def test_two_clocks_share_nothing_and_each_gets_its_own_back_after_a_restart(self):
        first = self.launch_real()
        first.start()
        first.wait_page()
        first.js("document.getElementById('btn-analog').click(), 'ok'")
        first.js(key_script("s") + ", " + key_script(" ") + ", 'ok'")
        first.js("document.getElementById('btn-timers').click(), 'ok'")
        first.js("document.getElementById('timer-duration').value = '25m', "
                 "document.getElementById('timer-duration').form.requestSubmit(), 'ok'")
        wait_for(lambda: (json_entry(first, PREFS) or {}).get("analog") is True, 20, "the face in tavrin.ini")
        wait_for(lambda: (json_entry(first, STOPWATCH) or {}).get("state") == "running", 20,
                 "the running stopwatch in tavrin.ini")
        wait_for(lambda: len(json_entry(first, TIMERS) or []) == 1, 20, "the timer in tavrin.ini")

        # Started after the first, in a folder of its own, on the same engine storage.
        second = self.launch_real()
        second.start()
        second.wait_page()
        self.assertEqual(second.js(ANALOG_SHOWN), "false", "the other clock's face")
        self.assertEqual(second.js(CHIP_SHOWN), "false", "the other clock's stopwatch")
        self.assertIsNone(page_entry(second, STOPWATCH))
        self.assertIsNone(page_entry(second, TIMERS))
        self.assertIsNone(self.shared_values(STOPWATCH), "the stopwatch went into the shared storage")

        self.restart(first)
        first.wait_js(ANALOG_SHOWN, "true", what="the analog face after a restart")
        first.wait_js(CHIP_SHOWN, "true", what="the stopwatch running on after a restart")
        self.assertEqual(len(json_entry(first, TIMERS)), 1)
        first.js("document.getElementById('btn-timers').click(), 'ok'")
        first.wait_js("String(document.querySelectorAll('#timers-view .timer-item').length)", "1",
                      what="the timer after a restart")
        first.assert_alive()
        second.assert_alive()

    def test_values_of_the_shared_storage_are_taken_over_once(self):
        # What an older copy of the program left in the engine's storage, written by the engine.
        running = json.dumps({"v": 1, "state": "running", "startedAt": int(time.time() * 1000) - 1509000,
                              "elapsed": 0, "laps": []})
        seeder = self.launch_loaded()
        seeder.eval(f"localStorage.setItem({json.dumps(PREFS)}, '{{\"analog\":true}}'), "
                    f"localStorage.setItem({json.dumps(STOPWATCH)}, {json.dumps(running)}), 'ok'")
        wait_for(lambda: self.shared_values(STOPWATCH) == running, 30, "the values in the engine's storage file")
        self.assertEqual(seeder.close_and_wait(), 0)

        first = self.launch_real()
        first.start()
        first.wait_page()
        first.wait_js(ANALOG_SHOWN, "true", what="the face taken over")
        first.wait_js(CHIP_SHOWN, "true", what="the stopwatch taken over")
        wait_for(lambda: page_entry(first, STOPWATCH) == running, 20, "the stopwatch in the first clock's tavrin.ini")
        self.assertEqual(json_entry(first, PREFS), {"analog": True})
        wait_for(lambda: self.shared_values(TAKEN) == "1", 30, "the mark in the engine's storage")
        self.assertEqual(self.shared_values(STOPWATCH), running, "the shared value was removed")

        second = self.launch_real()
        second.start()
        second.wait_page()
        self.assertEqual(second.js(ANALOG_SHOWN), "false", "a second clock took the values too")
        self.assertEqual(second.js(CHIP_SHOWN), "false")
        self.assertIsNone(page_entry(second, PREFS))
        first.assert_alive()


class ReloadsKeepTest(PageStateCase):
    LABEL = "#alarm-label"

    def pick_zone(self, program, search, zone):
        """Picks the first place the picker finds for `search`, as Enter in its search does."""
        program.js("document.getElementById('btn-zone').click(), 'ok'")
        program.js(f"(() => {{ const s = document.getElementById('picker-search'); s.value = {json.dumps(search)}; "
                   "s.dispatchEvent(new Event('input', {bubbles: true})); return 'ok'; })()")
        program.wait_js("String(!!document.querySelector('#picker-list [aria-selected=true]'))", "true",
                        what="the search's first place")
        program.js(key_script("Enter", "document.getElementById('picker-search')") + ", 'ok'")
        wait_for(lambda: stored(program, "clock", "timezone") == zone, 20, "the zone in tavrin.ini")

    def zone_in_address(self, program):
        return program.js("new URLSearchParams(location.search).get('tz') || ''")

    def latest_page(self, program, mark):
        program.page = program.wait_report("loaded", after=mark, timeout=60)["page"]

    def test_a_zone_change_reload_keeps_the_zone_picked_and_a_half_typed_alarm(self):
        etc = OwnEtc(self.session, "Asia/Kolkata")
        written = alarm_item("06:30", time.time() * 1000)
        program = RealPageProgram(self.session, ini=ini_with_alarms([written]))
        self.addCleanup(program.stop)
        program.start(wrap=etc.command)
        program.wait_page()
        self.pick_zone(program, "Tokyo", "Asia/Tokyo")

        program.js("window.tavrinKey('alarms'), 'ok'")
        program.wait_js("String(!!document.querySelector('[data-key=\"edit:a1\"]'))", "true", what="the alarms list")
        program.js("document.querySelector('[data-key=\"edit:a1\"]').click(), 'ok'")
        program.js(f"(() => {{ const f = document.querySelector({json.dumps(self.LABEL)}); f.value = 'Half typed'; "
                   "f.dispatchEvent(new Event('input', {bubbles: true})); return 'ok'; })()")

        mark = program.report_count()
        etc.set_zone("America/New_York")
        self.latest_page(program, mark)
        self.assertEqual(self.zone_in_address(program), "Asia/Tokyo", "the reload brought back the zone of the start")
        program.wait_js(f"String(document.querySelector({json.dumps(self.LABEL)})?.value)", "Half typed",
                        what="the alarm being edited after the reload")
        program.assert_alive()

    def test_a_crash_reload_keeps_the_zone_picked(self):
        program = self.launch_real()
        program.args = ["-z", "Europe/Paris"]
        program.start()
        program.wait_page()
        self.pick_zone(program, "Tokyo", "Asia/Tokyo")
        mark = program.report_count()
        kill_web_process(program)
        self.latest_page(program, mark)
        self.assertEqual(self.zone_in_address(program), "Asia/Tokyo")
        program.assert_alive()


class StoredTextTest(PageStateCase):
    def test_every_character_the_page_stores_comes_back_unchanged(self):
        # "<" and the two separators are what a JSON reader may escape and decode wrongly on the
        # way; the rest leave the Basic Multilingual Plane or ASCII.
        text = "a<b\u2028c\u2029d \u00e9\u4e2d\U0001F600 \\n \"q\""
        alarms = json.dumps([{"label": text}], ensure_ascii=False)
        program = self.launch_real()
        program.start()
        program.wait_page()
        program.js("window.tavrin.postMessage(" + json.dumps("store:tavrin.test.text=" + text) + "), "
                   "window.tavrin.postMessage(" + json.dumps("alarms:" + alarms) + "), 'ok'")
        wait_for(lambda: page_entry(program, "tavrin.test.text") == text, 20, "the text in tavrin.ini")
        wait_for(lambda: stored(program, "alarms", "list") == alarms, 20, "the alarms list in tavrin.ini")
        program.assert_alive()


class EngineVariablesTest(PageStateCase):
    PAGES = ("html/index.html", "pages/named.html")

    def test_only_the_programs_own_page_gets_the_engine_variables(self):
        cases = [
            ("the default page", (), None, own_page_variables()),
            ("a page on the command line", ("pages/named.html",), None, {}),
            ("a page in tavrin.ini", (), "[clock]\nurl=pages/named.html\n", {}),
        ]
        for name, args, ini, expected in cases:
            with self.subTest(name):
                program = self.launch_loaded(*args, ini=ini, pages=self.PAGES)
                self.assertEqual(engine_environment(program), expected)
                program.stop()

    def test_the_browser_never_gets_them_also_without_xdg_open(self):
        browser = FakeBrowser(self.session)
        clean = " ".join(f"{name}=unset" for name in browser.ENGINE_VARIABLES)
        for name, path in (("xdg-open", None), ("no xdg-open", os.path.join(self.session.tmp, "nothing"))):
            with self.subTest(name):
                env = dict(browser.env)
                if path:
                    env["PATH"] = path
                program = self.launch_loaded(env=env)
                self.assertEqual(engine_environment(program), own_page_variables())
                target = program.probe.page_url(program.run_id).replace("127.0.0.1", "localhost") + "?" + name.replace(" ", "-")
                started = len(browser.environments())
                program.eval("document.body.innerHTML = '<a id=\"go\" href=' + " + json.dumps(json.dumps(target)) +
                             " + ' style=\"position:fixed;left:0;top:0;right:0;bottom:0\">elsewhere</a>'; 'ok'")
                x, y, w, h = self.session.client_geometry(program.main_wid)
                self.session.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")
                wait_for(lambda: target in browser.opened(), 30, "the browser to be asked to open the link")
                self.assertEqual(browser.environments()[started:], [clean])
                program.stop()


if __name__ == "__main__":
    main()
