"""Load errors of the clock page on the real executable: one message box for the page address,
none for any other address."""

import socket
import time

from support.call_log import CallLog, build_shim
from support.fixtures import E2ETestCase, main
from support.waiting import wait_for

ERROR_TITLE = "Tavrin Error"

# How long a further message box, or one for an address that must not get any, is given to come.
# The box for the page address itself comes within half a second here (start-up included).
QUIET = 3.0


def closed_port():
    """A loopback port with nothing listening on it."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class LoadErrorTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.shim = build_shim(cls.session.tmp)

    def launch_logged(self, *args, **kw):
        calls = CallLog(self.session.tmp)
        return self.launch(*args, env=calls.env(self.shim), **kw), calls

    def boxes_of_one_load(self, program, calls, before):
        """Closes the message boxes that one failed load brings, one after the other as the user
        would, until none comes for a while; returns the texts of that load."""
        wait_for(lambda: ERROR_TITLE in program.dialogs(), 30, "the error box")
        deadline = time.monotonic() + QUIET
        seen = len(calls.messages())
        while time.monotonic() < deadline:
            if program.dialogs():
                program.dismiss_dialogs()
            if len(calls.messages()) != seen:
                seen = len(calls.messages())
                deadline = time.monotonic() + QUIET
            time.sleep(0.1)
        return calls.messages()[before:]

    def assert_error_text(self, text, url):
        head, sep, description = text.partition("\n\n")
        self.assertEqual(head, "Cannot load the clock page " + url, text)
        self.assertEqual(sep, "\n\n", "a blank line before the description")
        self.assertTrue(description.strip(), f"a description of the error: {text!r}")

    def test_page_address_that_fails_shows_one_error_box(self):
        port = closed_port()
        cases = [
            ("missing.html", lambda program: program.file_url("missing.html")),
            ("html/nothing/here.html", lambda program: program.file_url("html/nothing/here.html")),
            (f"http://127.0.0.1:{port}/", lambda program: f"http://127.0.0.1:{port}/"),
        ]
        for address, expected_url in cases:
            program, calls = self.launch_logged(address)
            url = expected_url(program)
            program.wait_window()
            with self.subTest(address=address, load="start"):
                texts = self.boxes_of_one_load(program, calls, 0)
                self.assertEqual(len(texts), 1, f"one box for one failed load: {texts}")
                self.assert_error_text(texts[0], url)
            program.assert_alive()
            self.assertTrue(self.session.window_mapped(program.main_wid), "the clock window stays open")

            # F5 tries again, and a second failure is reported once again.
            with self.subTest(address=address, load="F5"):
                before = len(calls.messages())
                program.keys("F5")
                texts = self.boxes_of_one_load(program, calls, before)
                self.assertEqual(len(texts), 1, f"one box for the failed reload: {texts}")
                self.assert_error_text(texts[0], url)
            program.assert_alive()
            program.stop()

    def test_failed_loads_of_other_addresses_show_nothing(self):
        port = closed_port()
        targets = [
            lambda program: program.file_url("html/missing.html"),
            # Differs from the page address only in letter case: another address.
            lambda program: program.file_url("html/INDEX.html"),
            lambda program: f"http://127.0.0.1:{port}/",
        ]
        for target in targets:
            program, calls = self.launch_logged()
            url = target(program)
            with self.subTest(url=url):
                program.wait_window()
                page = program.wait_loaded()["page"]
                # The probe tells when its document goes away; the failed load follows at once.
                mark = program.report_count()
                program.command("eval", page=page, js=(
                    "addEventListener('pagehide', function () { navigator.sendBeacon("
                    f"'http://127.0.0.1:{program.probe.port}/report/{program.run_id}',"
                    " JSON.stringify({kind: 'left', page: 'beacon', seq: -1})); }); 'armed'"))
                program.wait_report("result", after=mark)
                program.command("navigate", page=page, url=url)
                program.wait_report("left", after=mark)
                time.sleep(QUIET)
                self.assertEqual(calls.messages(), [], f"no message for a failed load of {url}")
                self.assertEqual(program.dialogs(), [])
                program.assert_alive()
                program.stop()


if __name__ == "__main__":
    main()
