"""Start-up, the clock window, the command line and keeping the display awake, on the real executable."""

import signal
import time

from support.fixtures import E2ETestCase, main
from support.program import APP_TITLE, WINDOW_H, WINDOW_W
from support.waiting import HarnessError, wait_for
from support.xsession import SCREEN_H, SCREEN_W

BAD_TIME_ZONE_INI = "[clock]\ntimezone=Not A Zone\n"

# Openbox's decorations are not symmetric (a tall title bar, a thin bottom border), so a window
# centred by its outer size has its client area a little below the middle.
CENTRE_TOLERANCE = 2


def held_cookies(records):
    """Inhibitions still held according to the stand-in's records."""
    held = set()
    for r in records:
        if r["event"] == "Inhibit":
            held.add(r["cookie"])
        elif r["event"] == "UnInhibit" and r["known"]:
            held.discard(r["cookie"])
        elif r["event"] == "vanished":
            held.difference_update(r["cookies"])
    return held


class WindowTest(E2ETestCase):
    def assert_windowed(self, program):
        """The window, decorations included (the size the toolkit sets), is 1100 x 820 at 96 DPI
        and centred on the screen."""
        def frame():
            return self.session.frame_geometry(program.main_wid)

        def placed():
            x, y, w, h = frame()
            return ((w, h) == (WINDOW_W, WINDOW_H)
                    and abs(x + w / 2 - SCREEN_W / 2) <= CENTRE_TOLERANCE
                    and abs(y + h / 2 - SCREEN_H / 2) <= CENTRE_TOLERANCE)
        try:
            wait_for(placed, 20, "the window to be 1100 x 820 and centred")
        except HarnessError:
            pass
        fx, fy, fw, fh = seen = frame()
        client = self.session.client_geometry(program.main_wid)
        self.assertEqual((fw, fh), (WINDOW_W, WINDOW_H), f"window {seen} (client area {client})")
        self.assertLessEqual(abs((fx + fw / 2) - SCREEN_W / 2), CENTRE_TOLERANCE,
                             f"window {seen} not centred across a {SCREEN_W}-wide screen")
        self.assertLessEqual(abs((fy + fh / 2) - SCREEN_H / 2), CENTRE_TOLERANCE,
                             f"window {seen} not centred down a {SCREEN_H}-high screen")
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", program.state())

    def assert_full_screen(self, program):
        geometry = program.wait_geometry((0, 0, SCREEN_W, SCREEN_H), timeout=20)
        self.assertEqual(geometry, (0, 0, SCREEN_W, SCREEN_H), "full screen should cover the screen")
        self.assertIn("_NET_WM_STATE_FULLSCREEN", program.state())

    def test_window_is_titled_sized_and_centred(self):
        program = self.launch_loaded()
        self.assertEqual(self.session.window_title(program.main_wid), APP_TITLE)
        self.assert_windowed(program)
        self.assertEqual(program.dialogs(), [], "no message box at a plain start")

    def test_full_screen_switch_and_leaving_it(self):
        for switch in ("-f", "--fullscreen"):
            with self.subTest(switch=switch):
                program = self.launch_loaded(switch)
                self.assert_full_screen(program)
                program.keys("F11")
                wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in program.state(), 20,
                         "F11 to leave full screen")
                self.assert_windowed(program)
                program.stop()

    def test_bad_command_lines_end_at_once(self):
        cases = [
            (["--help"], "fullscreen"),
            (["-h"], "timezone"),
            (["--bogus"], "bogus"),
            (["-q"], "q"),
            (["one.html", "two.html"], "Usage"),
            (["-z"], "Usage"),
        ]
        for args, expected_text in cases:
            with self.subTest(args=args):
                program = self.launch(*args, ini=BAD_TIME_ZONE_INI, start=False)
                before = program.read_ini()
                program.start()
                seen_windows = []
                deadline = time.monotonic() + 20
                while program.running() and time.monotonic() < deadline:
                    seen_windows += program.windows()
                    time.sleep(0.05)
                status = program.wait_exit(5)
                stderr = program.stderr()
                self.assertEqual(status, 255, f"exit status; stderr:\n{stderr}")
                self.assertIn("Usage", stderr)
                self.assertIn(expected_text, stderr)
                self.assertNotIn("Ignoring the time zone", stderr, "tavrin.ini must not be read")
                self.assertEqual(seen_windows, [], "no window at all")
                self.assertEqual([r for r in program.screensaver_records() if r["event"] == "Inhibit"], [],
                                 "no request to keep the display awake")
                self.assertEqual(program.read_ini(), before)


class KeepAwakeTest(E2ETestCase):
    def wait_one_inhibit(self, program):
        wait_for(lambda: any(r["event"] == "Inhibit" for r in program.screensaver_records()), 20,
                 "an Inhibit call at the screen saver service")
        records = program.screensaver_records()
        inhibits = [r for r in records if r["event"] == "Inhibit"]
        self.assertEqual(len(inhibits), 1, f"exactly one Inhibit while the window is open: {records}")
        self.assertEqual(held_cookies(records), {inhibits[0]["cookie"]})
        return inhibits[0]

    def test_one_inhibition_while_open_and_none_after_close(self):
        for how in ("close button", "alt+F4"):
            with self.subTest(how=how):
                program = self.launch_loaded()
                inhibit = self.wait_one_inhibit(program)
                self.assertTrue(inhibit["app"], "Inhibit names the application")
                # Still exactly one once the page has settled.
                program.page_state()
                self.assertEqual(len([r for r in program.screensaver_records() if r["event"] == "Inhibit"]), 1)
                if how == "close button":
                    program.close()
                else:
                    program.keys("alt+F4")
                self.assertEqual(program.wait_exit(20), 0, program.stderr())
                records = wait_for(lambda: (lambda rs: rs if not held_cookies(rs) else None)(
                    program.screensaver_records()), 10, "the inhibition to be withdrawn")
                self.assertTrue(any(r["event"] == "UnInhibit" and r["cookie"] == inhibit["cookie"] and r["known"]
                                    for r in records), f"a normal close withdraws the request itself: {records}")

    def test_no_inhibition_left_after_kill(self):
        program = self.launch_loaded()
        inhibit = self.wait_one_inhibit(program)
        program.kill(signal.SIGKILL)
        program.wait_exit(10)
        wait_for(lambda: not held_cookies(program.screensaver_records()), 10,
                 "the inhibition to end with the killed process")
        self.assertIn(inhibit["cookie"], [c for r in program.screensaver_records() if r["event"] == "vanished"
                                          for c in r["cookies"]])

    def test_x_screen_saver_held_off_while_running(self):
        session = self.session
        session.set_x_screen_saver(2, 2)
        self.addCleanup(session.set_x_screen_saver, 0, 0)
        # The check below would prove nothing if the server's saver did not come on by itself.
        session.reset_x_screen_saver()
        wait_for(session.x_screen_saver_on, 10, "the X screen saver to come on with no program running")

        program = self.launch_loaded()
        session.reset_x_screen_saver()
        idle_until = time.monotonic() + 4
        while time.monotonic() < idle_until:
            self.assertFalse(session.x_screen_saver_on(), "the X screen saver came on while the clock runs")
            program.assert_alive()
            time.sleep(0.1)

        program.close()
        self.assertEqual(program.wait_exit(20), 0)
        wait_for(session.x_screen_saver_on, 10, "the X screen saver to come on again after the program ended")


class MinimisedPageTest(E2ETestCase):
    def test_timer_keeps_time_while_minimised(self):
        program = self.launch_loaded()
        program.command("ticks")
        program.wait_report("tick")
        program.minimise()
        wait_for(lambda: self.session.window_iconic(program.main_wid), 10, "the window to be minimised")
        mark = program.report_count()

        def ticks():
            return [r["data"]["now"] for r in program.reports()[mark:] if r["kind"] == "tick"]
        try:
            wait_for(lambda: len(ticks()) > 1 and ticks()[-1] - ticks()[0] >= 20000, 45,
                     "20 s of timer ticks from the minimised page")
        except HarnessError:
            self.fail(f"the minimised page's 1 s timer fell behind: ticks at {ticks()}")
        self.assertTrue(self.session.window_iconic(program.main_wid), "the window stayed minimised")
        times = ticks()
        late = [(k, t - (times[0] + 1000 * k)) for k, t in enumerate(times)]
        gaps = [b - a for a, b in zip(times, times[1:])]
        # A throttled timer runs every 2 s. A free one on a busy machine slips a little at each tick
        # and the slips add up (a second over 20 ticks at a load of 20 on 2 cores), so each gap is
        # what tells the two apart, not the sum.
        self.assertLessEqual(max(gaps), 1500, f"gaps between ticks (ms): {gaps}; tick k against first + k s: {late}")


if __name__ == "__main__":
    main()
