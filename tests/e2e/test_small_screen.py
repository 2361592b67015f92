"""The first window on a screen smaller than its usual 1100 x 820: it fits the screen, whole and
centred, and leaving full screen brings that fitted size back, not one the screen cannot hold."""

from support.fixtures import E2ETestCase, main
from support.waiting import HarnessError, wait_for

SMALL = (640, 480)


class SmallScreenTest(E2ETestCase):
    screen = SMALL

    def assert_fits(self, program, what):
        width, height = SMALL

        def frame():
            return self.session.frame_geometry(program.main_wid)

        def inside():
            x, y, w, h = frame()
            return x >= 0 and y >= 0 and x + w <= width and y + h <= height and w > width / 2

        try:
            wait_for(inside, 20, f"{what}: the window to fit the {width} x {height} screen")
        except HarnessError:
            pass
        x, y, w, h = seen = frame()
        self.assertGreaterEqual(x, 0, f"{what}: window {seen}")
        self.assertGreaterEqual(y, 0, f"{what}: window {seen}")
        self.assertLessEqual(x + w, width, f"{what}: window {seen} wider than the screen")
        self.assertLessEqual(y + h, height, f"{what}: window {seen} taller than the screen")
        # It uses the screen it has, not a corner of it.
        self.assertGreaterEqual(w * h, width * height * 0.8, f"{what}: window {seen} leaves the screen unused")

    def test_first_window_fits_and_comes_back_after_full_screen(self):
        program = self.launch_loaded()
        self.assert_fits(program, "at start")
        program.keys("F11")
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in program.state(), 20, "F11 to enter full screen")
        program.keys("F11")
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in program.state(), 20, "F11 to leave full screen")
        self.assert_fits(program, "after full screen")

    def test_started_in_full_screen_leaves_it_to_a_window_that_fits(self):
        program = self.launch_loaded("-f")
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in program.state(), 20, "-f to start in full screen")
        program.keys("F11")
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in program.state(), 20, "F11 to leave full screen")
        self.assert_fits(program, "after leaving full screen")


if __name__ == "__main__":
    main()
