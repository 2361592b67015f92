"""Load errors of the clock page on the real executable: one message box for the page address,
none for any other address."""

import socket
import time

import harness
import keys_support as ks
from harness import wait_for

ERROR_TITLE = "Tavrin Error"

# How long a second message box, or one for an address that must not get any, is given to come.
# The box for the page address itself comes within half a second here (start-up included).
QUIET = 3.0


def closed_port():
    """A loopback port with nothing listening on it."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class LoadErrorTest(harness.E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.shim = ks.build_shim(cls.session.tmp)

    def launch_logged(self, *args, **kw):
        calls = ks.CallLog(self.session.tmp)
        return self.launch(*args, env=calls.env(self.shim), **kw), calls

    def wait_boxes(self, program, calls, count, what):
        """Waits for `count` message texts, then a quiet time for any more; returns them all."""
        wait_for(lambda: len(calls.messages()) >= count, 30, what)
        time.sleep(QUIET)
        return calls.messages()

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
            with self.subTest(address=address):
                program, calls = self.launch_logged(address)
                url = expected_url(program)
                program.wait_window()
                wait_for(lambda: ERROR_TITLE in program.dialogs(), 30, "the error box")
                texts = self.wait_boxes(program, calls, 1, "the error text")
                self.assertEqual(len(texts), 1, f"one box for one failed load: {texts}")
                self.assert_error_text(texts[0], url)
                self.assertEqual(program.dialogs(), [ERROR_TITLE])

                program.dismiss_dialogs()
                program.assert_alive()
                self.assertTrue(self.session.window_mapped(program.main_wid), "the clock window stays open")

                # F5 tries again, and a second failure is reported once again.
                program.keys("F5")
                texts = self.wait_boxes(program, calls, 2, "the error text after F5")
                program.dismiss_dialogs()
                texts = calls.messages()
                self.assertEqual(len(texts), 2, f"one more box for the one failed reload: {texts}")
                self.assert_error_text(texts[1], url)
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
    harness.main()
